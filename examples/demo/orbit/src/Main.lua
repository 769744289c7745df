-- The orbit camera around a model: a camera with the virtual-camera brain, the gesture component and the
-- orbit rig follows a block on a floor, a small marker beside it; a replayed drag turns the view and a pinch zooms in.
Main = {}

local function Box(name, size, center, color)
  local x, y, z = size.x / 2, size.y / 2, size.z / 2
  local corners = {
    Engine.Vector3.New(-x, -y, -z), Engine.Vector3.New(x, -y, -z), Engine.Vector3.New(x, y, -z),
    Engine.Vector3.New(-x, y, -z), Engine.Vector3.New(-x, -y, z), Engine.Vector3.New(x, -y, z),
    Engine.Vector3.New(x, y, z), Engine.Vector3.New(-x, y, z)}
  local faces = {{1, 4, 3, 2}, {5, 6, 7, 8}, {1, 5, 8, 4}, {2, 3, 7, 6}, {4, 8, 7, 3}, {1, 2, 6, 5}}
  local vertices, triangles = {}, {}
  for _, face in ipairs(faces) do
    local base = #vertices
    for _, corner in ipairs(face) do
      vertices[#vertices + 1] = corners[corner]
    end
    for _, i in ipairs({0, 1, 2, 0, 2, 3}) do triangles[#triangles + 1] = base + i end
  end
  local mesh = Engine.Mesh.New()
  mesh.vertices = vertices
  mesh.triangles = triangles
  local object = Engine.GameObject.New(name)
  object.transform.position = center
  object:AddComponent(Engine.MeshFilter).sharedMesh = mesh
  local material = Engine.Material.New(Engine.Shader.Find("Unlit/Color"))
  material.color = color
  object:AddComponent(Engine.MeshRenderer).sharedMaterial = material
  return object
end

local rig
function Main.Init() return true end
function Main.Start()
  Box("Floor", Engine.Vector3.New(12, 0.2, 12), Engine.Vector3.New(0, -0.1, 0), Engine.Color.New(0.3, 0.6, 0.3, 1))
  local hero = Box("Hero", Engine.Vector3.New(1, 2, 1), Engine.Vector3.New(0, 1, 0), Engine.Color.New(0.9, 0.4, 0.2, 1))
  Box("Marker", Engine.Vector3.New(0.5, 0.5, 0.5), Engine.Vector3.New(2.5, 0.25, 0), Engine.Color.New(0.2, 0.4, 0.9, 1))
  local camera = Engine.GameObject.New("Main Camera")
  local output = camera:AddComponent(Engine.Camera)
  output.clearFlags = Engine.CameraClearFlags.SolidColor
  output.backgroundColor = Engine.Color.New(0.55, 0.7, 0.85, 1)
  camera:AddComponent(Engine.CameraBrain)
  camera:AddComponent(HarlGame.CameraInputHelp)
  local prepared = Engine.GameObject.New("vcam1")
  prepared.transform:SetParent(Engine.GameObject.New("VirtualCamera").transform)
  prepared:AddComponent(Engine.VirtualCamera):AddFramingBody()
  rig = camera:AddComponent(HarlGame.OrbitCamera)
  rig.aimOffset = Engine.Vector3.New(0, 1, 0)
  rig:SetFollowTransform(hero.transform)
end
function Main.Update()
  if Engine.Time.frameCount % 10 == 0 then
    print(string.format("[orbit] frame %d yaw %.2f pitch %.2f distance %.2f", Engine.Time.frameCount,
      rig.yawAngle, rig.pitchAngle, rig.distance))
  end
end
