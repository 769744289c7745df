-- The demo's motion: the welcome panel tweens in when it is shown, and a hero model, driven by an animator
-- whose controller and clips come from the bundles, waves once the game server has logged us in.
local T = Engine.Tweening

local Motion = {}

local ops = {}
local animator = nil
local loggedIn, waving, waved = false, false, false

-- The hero's script component: the wave clip's last frame calls it.
local Hero = {}
function Hero:OnWaved()
  print("[demo] the hero waved (animation event)")
  waved = true
end

function Motion.Start()
  local resources = HarlGame.ResourceManager.instance
  for _, path in ipairs({"Anim/HeroIdle.anim", "Anim/HeroWave.anim", "Anim/Hero.controller"}) do
    ops[path] = resources:LoadTextAssetAsync(path)
  end
  HarlGame.Core.LuaCoroutine.instance:StartCoroutine(function()
    for _, op in pairs(ops) do
      while not op.isDone do coroutine.yield() end
    end
    local clips = {
      HeroIdle = Engine.AnimationClip.FromJson(ops["Anim/HeroIdle.anim"].asset.buffer),
      HeroWave = Engine.AnimationClip.FromJson(ops["Anim/HeroWave.anim"].asset.buffer),
    }
    local controller = Engine.AnimatorController.FromJson(ops["Anim/Hero.controller"].asset.buffer, clips)
    for path in pairs(ops) do resources:UnloadRes(path, 1, false) end
    local hero = Engine.GameObject.New("HeroModel")
    Engine.GameObject.New("Arm").transform:SetParent(hero.transform, false)
    HarlGame.LuaBehaviour.Create(hero, Hero)
    animator = Engine.Animator.Create(hero)
    animator.runtimeAnimatorController = controller
    print("[demo] hero model ready in state Idle: " .. tostring(animator:GetCurrentAnimatorStateInfo(0):IsName("Idle")))
  end)
end

-- The panel grows in from a fifth of its size, overshooting a little, while it rises into place.
function Motion.ShowPanel(panel)
  local t = panel.transform
  t.localScale = Engine.Vector3.New(0.2, 0.2, 0.2)
  t.localPosition = Engine.Vector3.New(0, -40, 0)
  T.Tweens.Sequence()
    :Append(t:TweenScale(1, 0.3):SetEase(T.Ease.OutBack))
    :Join(t:TweenLocalMoveY(0, 0.3):SetEase(T.Ease.OutCubic))
    :OnComplete(function() print("[demo] welcome panel tweened in") end)
end

function Motion.OnLogin()
  loggedIn = true
end

function Motion.Update()
  if loggedIn and animator and not waving then
    waving = true
    animator:SetTrigger("LoggedIn")
    print("[demo] logged in: the hero model plays its Wave state")
  end
end

function Motion.Done()
  return waved
end

return Motion
