-- The 3D stage behind the screens: a camera and an unlit textured crate from the bundles, turning. When the
-- rest of the demo is done, the last frame is written to "screenshot.png" in the persistent-data folder.
local Stage = {}

local crate = nil
local meshOp, materialOp

function Stage.Start()
  local eye = Engine.GameObject.New("Main Camera")
  eye.tag = "MainCamera"
  eye.transform.position = Engine.Vector3.New(0, 2.2, -6)
  eye.transform.eulerAngles = Engine.Vector3.New(20, 0, 0)
  local camera = eye:AddComponent(Engine.Camera)
  camera.clearFlags = Engine.CameraClearFlags.SolidColor
  camera.backgroundColor = Engine.Color.New(0.16, 0.22, 0.32, 1)
  camera.fieldOfView = 50

  local resources = HarlGame.ResourceManager.instance
  meshOp = resources:LoadAssetAsync("Model/Crate", "Mesh")
  materialOp = resources:LoadAssetAsync("Model/Crate", "Material")
  HarlGame.Core.LuaCoroutine.instance:StartCoroutine(function()
    while not (meshOp.isDone and materialOp.isDone) do coroutine.yield() end
    crate = Engine.GameObject.New("Crate")
    crate:AddComponent(Engine.MeshFilter).sharedMesh = meshOp.asset
    crate:AddComponent(Engine.MeshRenderer).sharedMaterial = materialOp.asset
    print(string.format("[demo] the crate is on stage: %d vertices, camera %s", meshOp.asset.vertexCount,
                        tostring(Engine.Camera.main == camera)))
  end)
end

function Stage.Update()
  if crate ~= nil then
    crate.transform.eulerAngles = Engine.Vector3.New(15, Engine.Time.frameCount * 2 % 360, 0)
  end
end

function Stage.Ready()
  return crate ~= nil
end

function Stage.Photograph()
  local path = Engine.Application.persistentDataPath .. "/screenshot.png"
  Engine.ScreenCapture.CaptureScreenshot(path)
  print("[demo] screenshot of frame " .. Engine.Time.frameCount .. " written to " .. path)
end

return Stage
