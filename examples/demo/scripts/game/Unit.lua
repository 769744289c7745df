-- One unit steered by a behaviour tree with a Lua task, walking a baked navigation mesh. Loads the level's
-- mesh and the tree from the bundles, then lets the tree run until it completes.
local Unit = {}

local agents = {}
local behaviour
local done = false

function Unit.AgentOf(go)
  return agents[go.name]
end

function Unit.Start()
  local resources = HarlGame.ResourceManager.instance
  local meshOp = resources:LoadTextAssetAsync("Levels/Ground")
  local treeOp = resources:LoadAssetAsync("AI/Patrol", "BehaviourTree")
  HarlGame.Core.LuaCoroutine.instance:StartCoroutine(function()
    while not (meshOp.isDone and treeOp.isDone) do coroutine.yield() end
    Engine.NavMesh.Load(meshOp.asset.buffer)
    local go = Engine.GameObject.New("Scout")
    go.transform.position = Engine.Vector3.New(1.5, 0, 9)
    local agent = Engine.NavMeshAgent.AddTo(go)
    agent.speed = 8
    agents[go.name] = agent
    behaviour = Engine.BehaviorTree.AddTo(go)
    behaviour.ExternalBehavior = resources:GetExternalBehaviorAsset(treeOp)
    while behaviour.ExecutionStatus == Engine.TaskStatus.Inactive or
          behaviour.ExecutionStatus == Engine.TaskStatus.Running do
      coroutine.yield()
    end
    print("[demo] the scout's tree ended: " .. tostring(behaviour.ExecutionStatus))
    resources:UnloadRes("Levels/Ground", 1, false)
    resources:UnloadRes("AI/Patrol", 1, false)
    done = true
  end)
end

function Unit.Done()
  return done
end

return Unit
