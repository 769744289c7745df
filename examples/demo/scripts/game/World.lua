-- The engine libraries in the demo: the game scene loaded additively through the scene manager, the crate
-- given a collider, and a click on it found by a physics raycast from the camera, answered with a click
-- sound from the bundles (scripts/demo.sh captures what is heard to a WAV file). Without a pointer, the
-- demo clicks once where the crate is on the screen.
local World = {}

local SceneManager = Engine.SceneManagement.SceneManager
local clipOp
local source = nil
local clicked, loaded = false, false

function World.Start()
  SceneManager.sceneLoaded:AddListener(function(scene, mode)
    local additive = mode == Engine.SceneManagement.LoadSceneMode.Additive
    print(string.format("[demo] scene %s loaded %s: %d root object(s), %d scene(s) open", scene.name,
                        additive and "additively" or "alone", scene.rootCount, SceneManager.sceneCount))
    loaded = true
  end)
  local resources = HarlGame.ResourceManager.instance
  resources:LoadLevelAsync("Levels/Game", true)
  clipOp = resources:LoadAudioClipAsync("Sound/Click")
end

local function Click(screenPoint)
  local camera = Engine.Camera.main
  local hit = Engine.Physics.Raycast(camera:ScreenPointToRay(screenPoint), 100)
  if hit == nil then
    print(string.format("[demo] the click at (%.0f, %.0f) hits nothing", screenPoint.x, screenPoint.y))
    return
  end
  print(string.format("[demo] the click at (%.0f, %.0f) hits %s at distance %.2f", screenPoint.x, screenPoint.y,
                      hit.collider.gameObject.name, hit.distance))
  source:PlayOneShot(clipOp.asset)
end

function World.Update()
  local crate = Engine.GameObject.Find("Crate")
  local camera = Engine.Camera.main
  if crate == nil or camera == nil or not clipOp.isDone then return end
  if source == nil then
    Engine.BoxCollider.Create(crate).size = Engine.Vector3.New(2, 2, 2)
    Engine.AudioListener.Create(camera.gameObject)
    source = Engine.AudioSource.Create(camera.gameObject)
    source.playOnAwake = false
    return  -- the collider is placed with the crate from the next frame
  end
  if Engine.Input.GetMouseButtonDown(0) then
    local p = Engine.Input.mousePosition
    Click(Engine.Vector3.New(p.x, p.y, 0))
  elseif not clicked then
    clicked = true
    Click(camera:WorldToScreenPoint(crate.transform.position))
  end
end

function World.Done()
  return clicked and loaded
end

return World
