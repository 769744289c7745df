#pragma once
// A sequence: tweens, intervals and callbacks placed on one timeline and played as one tween. Adding a
// tween makes it nested: the sequence owns its timing (its delay becomes part of its place, endless loops
// become one), and it starts, reading its start values, only when the sequence first reaches it. Tweens
// and callbacks can be added until the sequence starts; later additions are ignored.
//
// Moving the sequence from one time to another moves its tweens in timeline order (reverse order when
// moving backwards), so that of two tweens on the same value the later one wins; tweens the move does not
// reach are left alone. Callbacks fire when the move passes their time, in either direction. A restart loop
// puts every tween back to its start, silently, before the next loop. Main thread only.
#include <vector>

#include "engine/tween/Tween.h"

namespace Engine::Tweening {

class Sequence final : public Tween {
 public:
  Sequence() = default;
  TweenType Type() const override { return TweenType::Sequence; }

  Sequence& Append(const TweenPtr& tween);   // at the end
  Sequence& Prepend(const TweenPtr& tween);  // at the start, moving everything else later
  Sequence& Join(const TweenPtr& tween);     // at the start of the last tween added
  Sequence& Insert(float at, const TweenPtr& tween);
  Sequence& AppendInterval(float seconds);
  Sequence& PrependInterval(float seconds);
  Sequence& AppendCallback(Callback callback);
  Sequence& PrependCallback(Callback callback);
  Sequence& InsertCallback(float at, Callback callback);

  std::size_t TweenCount() const { return m_children.size(); }

 protected:
  bool Startup() override;
  void Render(int fromLoop, float fromPosition, int toLoop, float toPosition, bool callbacks) override;
  void ReleaseValues() override;

 private:
  struct Child {
    TweenPtr tween;
    float start;
  };
  struct TimedCallback {
    float at;
    Callback callback;
  };

  // False (and the tween is left alone) when it cannot be nested here.
  bool Adopt(const TweenPtr& tween);
  void Place(const TweenPtr& tween, float start);
  void ShiftAll(float seconds);
  // Moves the children from local time `from` to `to` of one loop.
  void Walk(float from, float to, bool callbacks);
  void WalkChildren(float from, float to, bool callbacks);

  std::vector<Child> m_children;  // in start order
  std::vector<TimedCallback> m_callbacks;
  float m_lastStart = 0.0f;
  int m_walking = 0;  // walks running: releasing the children waits until they return
  bool m_releasePending = false;
};

}  // namespace Engine::Tweening
