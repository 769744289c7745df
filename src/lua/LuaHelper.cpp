/*
 * Stateless helpers that check a script's argument and pass the work to the engine or the resource
 * manager. Null transforms and agents are refused with an error before they are used. GetType
 * works on the Lua stack directly, while the others take and return C++ values. Nothing is kept
 * between calls, so no order of calls is needed.
 */
#include "lua/LuaHelper.h"

#include <glm/geometric.hpp>

#include "assets/Utility.h"
#include "core/FileUtil.h"
#include "engine/Application.h"
#include "engine/Console.h"
#include "engine/Errors.h"
#include "engine/GameObject.h"
#include "engine/PersistentSettings.h"
#include "engine/nav/NavMesh.h"
#include "engine/quality/QualitySettings.h"
#include "lua/RegistrationSupport.h"

namespace HarlGame {

// Raw reads only, so no script code runs; nothing here needs a destructor.
int LuaHelper::GetType(lua_State* L) {
  std::size_t length = 0;
  const char* name = luaL_checklstring(L, 1, &length);
  Registration::PushRegistered(L, std::string_view(name, length));
  // Classes and enumerations carry a metatable; the namespaces on the way do not.
  if (lua_istable(L, -1) && lua_getmetatable(L, -1)) {
    // Drops the metatable, which was only a test, so that the class table is on top again as the
    // result.
    lua_pop(L, 1);
    return 1;
  }
  // A rejected value may stay below this nil: returning 1 hands Lua only the top of the stack.
  lua_pushnil(L);
  return 1;
}

Engine::Handle<ResourceManager> LuaHelper::GetResManager() {
  return ResourceManager::instance();
}

void LuaHelper::SetLayerRecursive(Engine::Transform* transform, int layer) {
  if (transform == nullptr) throw Engine::ArgumentError("LuaHelper.SetLayerRecursive: the transform is null");
  transform->GetGameObject()->SetLayer(layer);
  for (Engine::Transform* child : transform->Children()) SetLayerRecursive(child, layer);
}

void LuaHelper::FixGameFiles() {
  // Without a platform folder name the path would be the whole persistent-data folder; only the bundle
  // folder is ever deleted.
  if (const auto platform = AssetBundles::Utility::GetPlatformName()) {
    FileUtil::DeleteDir(Engine::Application::persistentDataPath() + "/" + *platform);
  } else {
    Engine::Console::Error("FixGameFiles: this platform has no bundle folder; nothing deleted");
  }
  // Reached from both branches, so the settings are erased and the quit requested even when no
  // folder was deleted.
  Engine::PersistentSettings::DeleteAll();
  Engine::Application::Quit();
}

int LuaHelper::GetRuntimePlatformId() {
  switch (Engine::Application::platform()) {
    case Engine::RuntimePlatform::Android:
      return 1;
    case Engine::RuntimePlatform::IPhonePlayer:
      return 2;
    default:
      return 0;
  }
}

glm::vec3 LuaHelper::GetNavClosestPoint(Engine::Nav::NavMeshAgent* agent, const glm::vec3& targetPosition) {
  if (agent == nullptr) throw Engine::ArgumentError("GetNavClosestPoint: the agent is null");
  if (agent->CalculatePath(targetPosition)) return targetPosition;
  const glm::vec3 from = agent->GetTransform()->GetPosition();
  const Engine::Nav::NavMeshHit hit = Engine::Nav::NavMesh::Raycast(from, targetPosition);
  const glm::vec3 offset = hit.position - from;
  // The dot product is a squared length, so the limit is a distance of 0.00001: an offset of 0.001
  // gives 1e-6 and is kept, one of 0.000001 gives 1e-12 and falls through to the zero vector.
  if (hit.hit && glm::dot(offset, offset) >= 1e-10f) return hit.position;
  return glm::vec3(0.0f);
}

void LuaHelper::SetQualityLevel(int level) {
  Engine::QualitySettings::SetQualityLevel(level, true);
}

}  // namespace HarlGame
