-- The login screen: a title in Chinese and English, a name field and a login button, on a canvas that
-- scales with the screen. The button calls back with the name typed (the field's text).
local LoginScreen = {}

local UI = Engine.UI
local status = nil

local function element(name, parent, anchored, size)
  local go = Engine.GameObject.New(name)
  local rect = go:AddComponent(Engine.RectTransform)
  rect:SetParent(parent, false)
  rect.sizeDelta = size
  rect.anchoredPosition = anchored
  return go, rect
end

local function label(parent, text, size, color)
  local go, rect = element("Text", parent, Engine.Vector2.New(0, 0), Engine.Vector2.New(0, 0))
  rect.anchorMin = Engine.Vector2.New(0, 0)
  rect.anchorMax = Engine.Vector2.New(1, 1)
  local t = go:AddComponent(UI.Text)
  t.text = text
  t.fontSize = size
  t.color = color
  t.alignment = Engine.TextAnchor.MiddleCenter
  t.raycastTarget = false
  return t
end

function LoginScreen.Show(onLogin)
  local root = Engine.GameObject.New("LoginCanvas")
  local canvasRect = root:AddComponent(Engine.RectTransform)
  local canvas = root:AddComponent(Engine.Canvas)
  canvas.sortingOrder = 10
  local scaler = root:AddComponent(UI.CanvasScaler)
  scaler.uiScaleMode = UI.CanvasScaler.ScaleMode.ScaleWithScreenSize
  scaler.referenceResolution = Engine.Vector2.New(1280, 720)
  scaler.matchWidthOrHeight = 1
  root:AddComponent(UI.GraphicRaycaster)
  if Engine.EventSystems.EventSystem.current == nil then
    Engine.GameObject.New("EventSystem"):AddComponent(Engine.EventSystems.EventSystem)
  end

  local panelGo, panel = element("Panel", canvasRect, Engine.Vector2.New(0, 20), Engine.Vector2.New(520, 360))
  panelGo:AddComponent(UI.Image).color = Engine.Color.New(0.05, 0.07, 0.12, 0.85)

  local titleGo, titleRect = element("Title", panel, Engine.Vector2.New(0, 110), Engine.Vector2.New(480, 90))
  local title = titleGo:AddComponent(UI.Text)
  title.text = "<size=40>欢迎来到 Harl</size>\n<color=#9fb4d8>Welcome — please log in</color>"
  title.fontSize = 22
  title.alignment = Engine.TextAnchor.MiddleCenter
  title.raycastTarget = false

  local fieldGo, field = element("NameField", panel, Engine.Vector2.New(0, 0), Engine.Vector2.New(360, 48))
  fieldGo:AddComponent(UI.Image).color = Engine.Color.New(0.93, 0.94, 0.97, 1)
  local input = fieldGo:AddComponent(UI.InputField)
  input.characterLimit = 16
  input.textComponent = label(field, "", 24, Engine.Color.New(0.1, 0.1, 0.15, 1))
  input.placeholder = label(field, "输入名字 · Your name", 22, Engine.Color.New(0.45, 0.47, 0.55, 1))

  local buttonGo, button = element("LoginButton", panel, Engine.Vector2.New(0, -90), Engine.Vector2.New(220, 56))
  buttonGo:AddComponent(UI.Image).color = Engine.Color.New(0.2, 0.5, 0.95, 1)
  local login = buttonGo:AddComponent(UI.Button)
  local colors = login.colors
  colors.highlightedColor = Engine.Color.New(0.85, 0.92, 1, 1)
  colors.pressedColor = Engine.Color.New(0.7, 0.7, 0.7, 1)
  login.colors = colors
  label(button, "登录 Login", 26, Engine.Color.New(1, 1, 1, 1))

  local statusGo = element("Status", panel, Engine.Vector2.New(0, -150), Engine.Vector2.New(480, 36))
  status = statusGo:AddComponent(UI.Text)
  status.fontSize = 20
  status.alignment = Engine.TextAnchor.MiddleCenter
  status.color = Engine.Color.New(0.75, 0.85, 0.75, 1)
  status.text = ""

  login.onClick:AddListener(function()
    local name = input.text
    if name == "" then
      status.text = "<color=#ff9080>请输入名字 · Please type a name</color>"
      return
    end
    print("[demo] login button clicked with the name " .. name)
    login.interactable = false
    onLogin(name)
  end)
end

function LoginScreen.SetStatus(text)
  if status ~= nil then status.text = text end
end

return LoginScreen
