-- The fog map: a small island drawn into a texture, under a fog overlay that opens around the places a
-- scout has walked. The scout's path is revealed a point every few frames, each point a progressive pass.
Main = {}

local UI = Engine.UI
local fog
local path = {{150, 380}, {230, 330}, {320, 300}, {400, 250}, {480, 230}, {560, 260}, {640, 300}, {700, 360},
              {760, 300}, {800, 220}}
local next = 2

local function element(name, parent, w, h)
  local go = Engine.GameObject.New(name)
  local rect = go:AddComponent(Engine.RectTransform)
  if parent then rect:SetParent(parent, false) end
  rect.sizeDelta = Engine.Vector2.New(w, h)
  return go, rect
end

-- Sea, beach, grass, woods and hills from a few waves.
local function island(w, h)
  local map = Engine.Texture2D.New(w, h)
  local sea, sand = Engine.Color.New(0.12, 0.32, 0.55, 1), Engine.Color.New(0.86, 0.8, 0.55, 1)
  local grass, hill = Engine.Color.New(0.3, 0.6, 0.28, 1), Engine.Color.New(0.5, 0.46, 0.36, 1)
  local forest = Engine.Color.New(0.16, 0.4, 0.2, 1)
  for y = 0, h - 1 do
    for x = 0, w - 1 do
      local u, v = x / w - 0.5, y / h - 0.5
      local land = 0.42 - math.sqrt(u * u * 1.2 + v * v * 2.2) + 0.05 * math.sin(x * 0.21) * math.cos(y * 0.17)
      local color = sea
      local woods = math.sin(x * 0.35 + y * 0.11) * math.cos(y * 0.29 - x * 0.07)
      if land > 0.2 then color = hill
      elseif land > 0.03 and woods > 0.35 then color = forest
      elseif land > 0.02 then color = grass
      elseif land > 0 then color = sand end
      map:SetPixel(x, y, color)
    end
  end
  map:Apply()
  return map
end

function Main.Init() return true end
function Main.Start()
  local root, canvas = element("FogCanvas", nil, 100, 100)
  root:AddComponent(Engine.Canvas)

  local mapGo = element("Map", canvas, 960, 540)
  mapGo:AddComponent(UI.RawImage).texture = island(192, 108)

  local fogGo = element("Fog", canvas, 960, 540)
  local overlay = fogGo:AddComponent(UI.RawImage)
  overlay.color = Engine.Color.New(0.82, 0.84, 0.9, 0.92)
  overlay.material = Engine.Material.New(Engine.Resources.Load("UI/Fog"))
  overlay.raycastTarget = false
  fog = fogGo:AddComponent(HarlGame.CloudFog)
  fog.Scale = 4
  fog.PointRadius = 40
  fog.AlphaRadius = 60
  local first = Engine.Vector2.New(path[1][1], path[1][2])
  fog:AddOpenPoint(first)
  fog:FirstRender(first)
  print("[fog] the map is under fog, opened around the scout's camp")
end

function Main.Update()
  local frame = Engine.Time.frameCount
  if frame % 6 == 0 and next <= #path then
    fog:AddOpenPoint(Engine.Vector2.New(path[next][1], path[next][2]))
    fog:ApplyRender(next == #path)
    print(string.format("[fog] frame %d: the scout reached point %d", frame, next))
    next = next + 1
  end
end
