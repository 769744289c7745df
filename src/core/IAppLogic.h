#pragma once
// A logic system: a plain object that receives the host component's engine phases (GameApp forwards them
// in registration order). Main thread only.
namespace HarlGame::Core {

class IAppLogic {
 public:
  virtual ~IAppLogic() = default;
  virtual bool OnInit() = 0;  // true when the system is ready; called once, at registration
  virtual void OnDestroy() = 0;
  virtual void OnStart() = 0;
  virtual void OnUpdate() = 0;
  virtual void OnLateUpdate() = 0;
  virtual void OnDrawGizmos() = 0;
  virtual void OnRoleLogout() = 0;
  virtual void OnApplicationPause(bool pause) = 0;
  virtual void OnApplicationQuit() = 0;
};

}  // namespace HarlGame::Core
