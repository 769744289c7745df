#pragma once
// Components: what a scene object is made of. Behaviour is the component with the engine's lifecycle
// callbacks, called in this fixed order:
//   OnAwake    once, when the component exists on an object active in the hierarchy (at AddComponent, or
//              when the object is first activated);
//   OnEnable   each time it becomes enabled and active (right after OnAwake the first time);
//   OnStart    once, in the start step of the first frame in which it is enabled and active, before its
//              first OnUpdate (a component added during a frame starts in the next frame);
//   OnUpdate, OnLateUpdate, OnEndOfFrame   every frame while enabled and active;
//   OnApplicationPause(bool), OnApplicationQuit   for every live behaviour whose object is active;
//   OnDisable  when it stops being enabled and active (also before destruction);
//   OnDestroy  once, when it is destroyed, if OnAwake ran.
// The frame loop catches an exception escaping a callback, writes it to the error channel and goes on with
// the next component. Main thread only.
#include <string>

#include "engine/Object.h"

namespace Engine {

class GameObject;
class Transform;

class Component : public Object {
 public:
  const char* TypeName() const override { return "Component"; }
  GameObject* GetGameObject() const { return m_gameObject; }
  Transform* GetTransform() const;

 protected:
  Component() = default;

  // Called by the owning object when it becomes or stops being active in the hierarchy.
  virtual void OnHierarchyActiveChanged(bool /*active*/) {}
  void OnObjectDestroy() override;

 private:
  friend class GameObject;
  GameObject* m_gameObject = nullptr;  // the owner outlives its components
};

class Behaviour : public Component {
 public:
  ~Behaviour() override;
  const char* TypeName() const override { return "Behaviour"; }

  bool IsEnabled() const { return m_enabled; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;
  bool HasStarted() const { return m_started; }

  // Engine callbacks; all do nothing by default.
  virtual void OnAwake() {}
  virtual void OnEnable() {}
  virtual void OnStart() {}
  virtual void OnUpdate() {}
  virtual void OnLateUpdate() {}
  virtual void OnEndOfFrame() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 protected:
  Behaviour();
  void OnHierarchyActiveChanged(bool active) override;
  void OnObjectDestroy() override;

 private:
  friend class FrameLoop;
  friend class GameObject;
  void EnsureAwake();
  void UpdateEnabledState();

  bool m_enabled = true;
  bool m_awake = false;
  bool m_started = false;
  bool m_enabledState = false;  // whether OnEnable was the last of OnEnable/OnDisable called
};

}  // namespace Engine
