#pragma once
// The base of logic systems: every operation does nothing (OnInit is true), and `instance()` is the
// process-wide system, created on first use and kept until the process ends. A logic system is also a
// string-keyed event dispatcher. Main thread only, without locks.
#include <string>

#include "core/EventDispatcher.h"
#include "core/IAppLogic.h"

namespace HarlGame::Core {

template <class T>
class BaseManager : public IAppLogic, public EventDispatcher<std::string> {
 public:
  static T& instance() {
    if (m_instance == nullptr) m_instance = new T();  // lives until the process ends, by design
    return *m_instance;
  }
  // Whether instance() has made the system yet.
  static bool HasInstance() { return m_instance != nullptr; }

  void OnApplicationPause(bool) override {}
  void OnApplicationQuit() override {}
  void OnDestroy() override {}
  bool OnInit() override { return true; }
  void OnLateUpdate() override {}
  void OnDrawGizmos() override {}
  void OnRoleLogout() override {}
  void OnStart() override {}
  void OnUpdate() override {}

 protected:
  BaseManager() = default;

 private:
  static inline T* m_instance = nullptr;
};

}  // namespace HarlGame::Core
