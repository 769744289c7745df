#pragma once
// An animation clip: curves over named properties of the objects under an animated root, plus events.
// A curve's path finds its object below the root ("" is the root itself, "arm/hand" a grandchild) and its
// property names what it drives (AnimatedProperties lists the names). Events call a function of the
// animated object's script component when playback passes their time. Clips are engine objects, shared by
// every animation and animator that plays them. Main thread only.
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/anim/AnimationCurve.h"

namespace Engine {

struct AnimationEvent {
  float time = 0.0f;
  std::string functionName;
  std::string stringParameter;
  float floatParameter = 0.0f;
  int intParameter = 0;
};

struct ClipCurve {
  std::string path;
  std::string property;
  AnimationCurve curve;
};

class AnimationClip final : public Object {
 public:
  const char* TypeName() const override { return "AnimationClip"; }

  static AnimationClip* Create(std::string name = "clip");

  // The clip's length: its last key or event, or the length set explicitly (whichever is larger).
  float Length() const;
  void SetLength(float seconds) { m_length = seconds; }
  float frameRate = 30.0f;
  WrapMode wrapMode = WrapMode::Once;

  // Adds or replaces the curve of (path, property); an empty curve removes it.
  void SetCurve(std::string path, std::string property, AnimationCurve curve);
  void ClearCurves() { m_curves.clear(); }
  const std::vector<ClipCurve>& Curves() const { return m_curves; }

  void AddEvent(AnimationEvent event);
  const std::vector<AnimationEvent>& Events() const { return m_events; }
  void ClearEvents() { m_events.clear(); }

  // Counts changes of curves, so bindings made earlier know to bind again.
  unsigned Revision() const { return m_revision; }

 private:
  friend class Object;
  explicit AnimationClip(std::string name) : Object(std::move(name)) {}

  std::vector<ClipCurve> m_curves;
  std::vector<AnimationEvent> m_events;  // in time order
  float m_length = 0.0f;
  unsigned m_revision = 0;
};

}  // namespace Engine
