/*
 * Registers the logic systems and drives them through the engine phases. RegistAllSystem calls the
 * stored getters, AddAppLogic lists each system whose OnInit succeeds, and Forward passes a phase
 * on to the listed ones. SetLogicSystems has to come before Init, which may register at once;
 * until a list exists, phases do nothing.
 */
#include "core/GameApp.h"

#include <algorithm>

#include "core/Logger.h"
#include "core/TypeName.h"
#include "engine/Application.h"
#include "engine/GameObject.h"

namespace HarlGame {

void GameApp::SetLogicSystems(std::vector<SystemGetter> systems) {
  s_systems = std::move(systems);
}

void GameApp::Init() {
  // Replaces any list already there, so systems added before Init are dropped from it.
  _listLogicMgr.emplace();
  Engine::Physics::SetAutoSyncTransforms(false);
  Engine::GameObject* panel = Engine::GameObject::FindIncludingInactive("ResDownloadUI");
  if (panel == nullptr || !panel->ActiveSelf()) RegistAllSystem();
}

void GameApp::RegistAllSystem() {
  try {
    // Each getter is called only after the previous system's OnInit, so order matters between
    // dependent systems. If one throws, those before it stay listed.
    for (const auto& system : s_systems) AddAppLogic(&system());
  } catch (...) {
    s_registrationFailed = true;
    throw;
  }
}

bool GameApp::AddAppLogic(Core::IAppLogic* logicSys) {
  if (!_listLogicMgr) _listLogicMgr.emplace();
  auto& list = *_listLogicMgr;
  const std::string name = Core::ShortTypeName(typeid(*logicSys));
  if (std::find(list.begin(), list.end(), logicSys) != list.end()) {
    Core::Logger::Fatal("Repeat add logic system: {0}", name);
    return false;
  }
  // Listed only after OnInit succeeds, so no phase reaches a system that is not initialised.
  if (logicSys->OnInit()) {
    list.push_back(logicSys);
    return true;
  }
  Core::Logger::Fatal("{0} Init failed", name);
  return false;
}

const std::vector<Core::IAppLogic*>& GameApp::LogicSystems() const {
  // Static because a reference is returned, which must stay valid after the call.
  static const std::vector<Core::IAppLogic*> none;
  return _listLogicMgr ? *_listLogicMgr : none;
}

template <class Call>
void GameApp::Forward(Call&& call) {
  if (!_listLogicMgr) return;
  const std::size_t count = _listLogicMgr->size();
  // Indexed afresh at each step, since a system added during the call may reallocate the vector
  // and would invalidate iterators.
  for (std::size_t i = 0; i < count; ++i) call(*(*_listLogicMgr)[i]);
}

void GameApp::RoleLogout() {
  Forward([](Core::IAppLogic& system) { system.OnRoleLogout(); });
}
void GameApp::DrawGizmos() {
  Forward([](Core::IAppLogic& system) { system.OnDrawGizmos(); });
}
void GameApp::OnStart() {
  Forward([](Core::IAppLogic& system) { system.OnStart(); });
}
void GameApp::OnUpdate() {
  Forward([](Core::IAppLogic& system) { system.OnUpdate(); });
}
void GameApp::OnLateUpdate() {
  Forward([](Core::IAppLogic& system) { system.OnLateUpdate(); });
}
void GameApp::OnDestroy() {
  Forward([](Core::IAppLogic& system) { system.OnDestroy(); });
}
void GameApp::OnApplicationPause(bool pause) {
  Forward([pause](Core::IAppLogic& system) { system.OnApplicationPause(pause); });
}
void GameApp::OnApplicationQuit() {
  Forward([](Core::IAppLogic& system) { system.OnApplicationQuit(); });
}

}  // namespace HarlGame
