#pragma once
// Static helpers for the scripts: type lookup by full name, the resource manager, layers, navigation, the
// platform id, the quality level and repairing the downloaded files. (GetSdkManager is added by the
// platform services' registration, which sits above this layer.) Main thread only.
#include <lua.hpp>

#include "assets/ResourceManager.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/nav/NavMeshAgent.h"

namespace HarlGame {

class LuaHelper {
 public:
  // The Lua function GetType(classname): the table of the registered class or enumeration with that full
  // name ("HarlGame.Network.ByteBuffer"), or nil.
  static int GetType(lua_State* L);
  static Engine::Handle<ResourceManager> GetResManager();
  // The layer of the transform's object, then of every descendant, depth first. Raises
  // Engine::ArgumentError for a null transform.
  static void SetLayerRecursive(Engine::Transform* transform, int layer);
  // Deletes the downloaded bundles (persistent data folder + "/" + the platform folder name) and every
  // stored setting, then asks the application to quit.
  static void FixGameFiles();
  // 1 on Android, 2 on iPhone, 0 elsewhere.
  static int GetRuntimePlatformId();
  // `targetPosition` when the agent can walk there; otherwise where a straight walk towards it meets the
  // mesh's edge, unless that is where the agent stands; otherwise the zero vector. Raises
  // Engine::ArgumentError for a null agent.
  static glm::vec3 GetNavClosestPoint(Engine::Nav::NavMeshAgent* agent, const glm::vec3& targetPosition);
  // Selects the graphics quality level by index, the expensive changes included.
  static void SetQualityLevel(int level);
};

}  // namespace HarlGame
