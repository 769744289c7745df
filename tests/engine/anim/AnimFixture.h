/*
 * Gives animation tests a small hierarchy to animate and a record of the events fired on the way.
 * A test makes a clip with MoveX, plays it, advances time with RunFor and then reads X() or the
 * event list.
 */
#pragma once
// A fresh engine, an animated object with a child "arm/hand", and clips made in one line.
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationEvents.h"
#include "support/EngineFixture.h"

namespace AnimTesting {

class AnimTest : public TestSupport::EngineTest {
 protected:
  AnimTest() {
    root = Engine::GameObject::Create("hero");
    auto* arm = Engine::GameObject::Create("arm");
    auto* hand = Engine::GameObject::Create("hand");
    arm->GetTransform()->SetParent(root->GetTransform(), false);
    hand->GetTransform()->SetParent(arm->GetTransform(), false);
    handTransform = hand->GetTransform();
    // The receiver is global and captures this fixture, so the destructor must clear it, or a
    // later event would reach a destroyed object. A recorded event looks like "hero:Step(left)".
    Engine::AnimationEvents::SetReceiver(
        [this](Engine::GameObject& object, const Engine::AnimationEvent& event) {
          events.push_back(object.GetName() + ":" + event.functionName + "(" + event.stringParameter + ")");
        });
  }
  ~AnimTest() override { Engine::AnimationEvents::SetReceiver(nullptr); }

  // A clip driving the root's localPosition.x linearly from `from` to `to` over `length` seconds.
  Engine::AnimationClip* MoveX(const std::string& name, float from, float to, float length,
                               Engine::WrapMode wrap = Engine::WrapMode::Once) {
    auto* clip = Engine::AnimationClip::Create(name);
    // The empty path addresses the animated object itself, not a child such as "arm/hand".
    clip->SetCurve("", "localPosition.x", Engine::AnimationCurve::Linear(0, from, length, to));
    clip->wrapMode = wrap;
    return clip;
  }
  float X() const { return root->GetTransform()->localPosition.x; }
  void RunFor(double seconds, double step = 1.0 / 30.0) {
    // Adding 0.5 rounds to the nearest frame; a quotient of 29.999 would otherwise be cut to 29
    // instead of giving 30.
    const int frames = static_cast<int>(seconds / step + 0.5);
    for (int i = 0; i < frames; ++i) Frame(step);
  }

  Engine::GameObject* root = nullptr;
  Engine::Transform* handTransform = nullptr;
  std::vector<std::string> events;
};

}  // namespace AnimTesting
