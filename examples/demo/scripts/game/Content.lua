-- Loads a scene-object template and a text asset from the bundles, shows the one (tweened in) and prints the
-- other, and gives them back.
local Motion = require("game.Motion")

local Content = {}

local panelOp, motdOp
local done = false

function Content.Start()
  local resources = HarlGame.ResourceManager.instance
  panelOp = resources:LoadGameObjectAsync("UI/WelcomePanel")
  motdOp = resources:LoadTextAssetAsync("Tables/Motd")
  HarlGame.Core.LuaCoroutine.instance:StartCoroutine(function()
    while not (panelOp.isDone and motdOp.isDone) do coroutine.yield() end
    local panel = panelOp.asset:Instantiate()
    print(string.format("[demo] loaded %s with %d children", panel.name, panel.transform.childCount))
    Motion.ShowPanel(panel)
    print("[demo] message of the day: " .. motdOp.asset.buffer)
    coroutine.yield(Engine.WaitForSeconds.New(0.2))
    resources:UnloadRes("UI/WelcomePanel", 1, false)
    resources:UnloadRes("Tables/Motd", 1, false)
    print("[demo] resources given back")
    done = true
  end)
end

function Content.Done()
  return done
end

return Content
