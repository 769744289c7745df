-- A behaviour-tree action: walks the task's unit across the level to the far column and succeeds once it
-- has arrived, counting its steps in the tree's shared variable "steps".
local Unit = require("game.Unit")

local Walk = {}

function Walk.New(go, task, tree)
  return {go = go, task = task, tree = tree, steps = 0}
end

function Walk.OnStart(self)
  local agent = Unit.AgentOf(self.go)
  local target = Engine.Vector3.New(8.5, 0, 9)
  local reachable = HarlGame.LuaHelper.GetNavClosestPoint(agent, target)
  agent:SetDestination(reachable)
  print(string.format("[demo] %s walks to (%.1f, %.1f), %.1f along the mesh", self.go.name, reachable.x,
                      reachable.z, agent.remainingDistance))
end

function Walk.OnUpdate(self)
  local agent = Unit.AgentOf(self.go)
  self.steps = self.steps + 1
  self.task:SetIntValue("steps", self.steps)
  if agent.hasPath then return Engine.TaskStatus.Running end
  return Engine.TaskStatus.Success
end

function Walk.OnBehaviorComplete(self)
  local p = self.go.transform.position
  print(string.format("[demo] %s arrived at (%.1f, %.1f) after %d ticks", self.go.name, p.x, p.z,
                      self.tree:GetVariable("steps").Value))
end

return Walk
