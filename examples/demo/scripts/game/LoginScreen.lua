-- The login screen: a UI template from the bundles (UI/LoginScreen, built from LoginScreen.ui) with a title
-- in Chinese and English, a name field and a login button, on a canvas that scales with the screen. The
-- button calls back with the name typed (the field's text).
local Backdrop = require("game.Backdrop")
local ChatLine = require("game.ChatLine")
local LoginScreen = {}

local UI = Engine.UI
local status = nil

local function component(root, path, type)
  return root.transform:Find(path).gameObject:GetComponent(type)
end

local function wire(root, onLogin)
  local input = component(root, "Panel/NameField", UI.InputField)
  local login = component(root, "Panel/LoginButton", UI.Button)
  status = component(root, "Panel/Status", UI.Text)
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

function LoginScreen.Show(onLogin)
  if Engine.EventSystems.EventSystem.current == nil then
    Engine.GameObject.New("EventSystem"):AddComponent(Engine.EventSystems.EventSystem)
  end
  local resources = HarlGame.ResourceManager.instance
  local op = resources:LoadGameObjectAsync("UI/LoginScreen")
  HarlGame.Core.LuaCoroutine.instance:StartCoroutine(function()
    while not op.isDone do coroutine.yield() end
    local root = op.asset:Instantiate()
    Backdrop.Behind(root.transform)
    print(string.format("[demo] login screen from the UI template %s", root.name))
    wire(root, onLogin)
    ChatLine.Show(root.transform)
  end)
end

function LoginScreen.SetStatus(text)
  if status ~= nil then status.text = text end
end

return LoginScreen
