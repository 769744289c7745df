#pragma once
// The host component: owns the ordered list of logic systems and forwards every engine phase to them in
// registration order. Each forwarding pass reads the number of systems once, then the list at each
// position, so a system registered during a pass is first called by the next pass of that phase.
// Errors raised by a system end the pass (later systems miss that call). Main thread only.
#include <functional>
#include <optional>
#include <vector>

#include "core/BehaviourSingleton.h"
#include "core/IAppLogic.h"

namespace HarlGame {

class GameApp : public Core::BehaviourSingleton<GameApp> {
 public:
  const char* TypeName() const override { return "GameApp"; }

  // The logic systems RegistAllSystem registers, in order (the network manager, then the Lua
  // environment). The host executable supplies them; they live in higher layers.
  using SystemGetter = std::function<Core::IAppLogic&()>;
  static void SetLogicSystems(std::vector<SystemGetter> systems);

  // Creates the empty list, switches off physics transform auto-sync, and registers the systems at once
  // unless an object "ResDownloadUI" is active itself (the hot update registers them later).
  void Init();
  // Registers every logic system in order; synchronous: when it returns, each has run OnInit. An error
  // raised by a registration is remembered (RegistrationFailed) and passed on.
  void RegistAllSystem();
  static bool RegistrationFailed() { return s_registrationFailed; }
  static void ClearRegistrationFailure() { s_registrationFailed = false; }
  // Registers one system: a duplicate or a failed OnInit is reported at FATAL (raising by default).
  bool AddAppLogic(Core::IAppLogic* logicSys);
  void RoleLogout();
  // The editor's debug drawing pass.
  void DrawGizmos();

  const std::vector<Core::IAppLogic*>& LogicSystems() const;

  void OnStart() override;
  void OnUpdate() override;
  void OnLateUpdate() override;
  void OnDestroy() override;
  void OnApplicationPause(bool pause) override;
  void OnApplicationQuit() override;

 private:
  template <class Call>
  void Forward(Call&& call);

  std::optional<std::vector<Core::IAppLogic*>> _listLogicMgr;  // created by Init
  static inline std::vector<SystemGetter> s_systems;
  static inline bool s_registrationFailed = false;
};

}  // namespace HarlGame
