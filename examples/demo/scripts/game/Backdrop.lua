-- A blurred, darkened snapshot of the stage behind a pop-up: a raw image over the whole canvas, made its
-- first child so that it draws under the rest. The snapshot is taken again once the crate is on stage.
local Stage = require("game.Stage")

local Backdrop = {}

function Backdrop.Behind(canvas)
  local go = Engine.GameObject.New("Backdrop")
  local rect = go:AddComponent(Engine.RectTransform)
  rect:SetParent(canvas, false)
  rect:SetSiblingIndex(0)
  rect.anchorMin = Engine.Vector2.New(0, 0)
  rect.anchorMax = Engine.Vector2.New(1, 1)
  rect.sizeDelta = Engine.Vector2.New(0, 0)
  go:AddComponent(Engine.UI.RawImage).raycastTarget = false
  local blur = go:AddComponent(HarlGame.BlurEffect)
  blur.material = Engine.Material.New(Engine.Shader.Find("Hidden/Blur"))
  blur.mainCamera = Engine.Camera.main
  blur.gray = 0.75
  HarlGame.Core.LuaCoroutine.instance:StartCoroutine(function()
    while not Stage.Ready() do coroutine.yield() end
    blur:StartRenderImage()
    print("[demo] the login backdrop is a blurred snapshot of the stage")
  end)
end

return Backdrop
