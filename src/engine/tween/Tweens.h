#pragma once
// The tweening library's entry: creates tweens and sequences, keeps every active top-level tween, updates
// them each frame and finds them again by id or target.
//
//   auto t = Tweens::To<float>([&] { return x; }, [&](float v) { x = v; }, 10.0f, 2.0f);
//   t->SetEase(Ease::OutBack).SetLoops(2, LoopType::Yoyo).OnComplete([] { ... });
//
// New tweens take the defaults below, play at once unless autoPlay says otherwise, and run from the next
// update of their update type. Updates happen in the frame loop through a hidden persistent runner object
// made on first use (Normal and Fixed in the update step, Late in the late update step); destroying it
// (shutdown, an engine reset) kills every tween quietly. Tweens created during an update first move in the
// next one. Main thread only.
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "engine/Color.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tweener.h"

namespace Engine::Tweening {

enum class AutoPlay { None, AutoPlaySequences, AutoPlayTweeners, All };
// Which lines the library writes: errors of callbacks and setters always; Verbose adds one for each tween
// killed because its target was destroyed.
enum class LogBehaviour { Default, Verbose, ErrorsOnly };

struct TweenDefaults {
  Ease ease = Ease::OutQuad;
  float overshootOrAmplitude = std::numeric_limits<float>::quiet_NaN();  // NaN: each ease's own default
  float period = std::numeric_limits<float>::quiet_NaN();
  bool autoKill = true;
  AutoPlay autoPlay = AutoPlay::All;
  LoopType loopType = LoopType::Restart;
  UpdateType updateType = UpdateType::Normal;
  bool ignoreTimeScale = false;
};

class Tweens {
 public:
  template <class T>
  static std::shared_ptr<Tweener<T>> To(typename Tweener<T>::Getter getter,
                                        typename Tweener<T>::Setter setter, T endValue, float duration) {
    auto tween = std::make_shared<Tweener<T>>(std::move(getter), std::move(setter), endValue, duration);
    Add(tween);
    return tween;
  }
  // Only the alpha of a colour.
  static std::shared_ptr<Tweener<float>> ToAlpha(std::function<Color()> getter,
                                                 std::function<void(const Color&)> setter, float endAlpha,
                                                 float duration);
  static std::shared_ptr<Sequence> NewSequence();
  // A tween that only waits, then calls.
  static TweenPtr DelayedCall(float delay, Tween::Callback callback, bool ignoreTimeScale = true);

  // Kills the active top-level tweens with this id or target; with complete, each jumps to its end first.
  // Returns how many were killed.
  static int Kill(const TweenId& id, bool complete = false);
  static int KillTarget(const Object* target, bool complete = false);
  static int KillAll(bool complete = false);
  static int PlayTarget(const Object* target);
  static int PauseTarget(const Object* target);
  static int CompleteTarget(const Object* target);
  static int RestartTarget(const Object* target);
  static int RewindTarget(const Object* target);
  static int Play(const TweenId& id);
  static int Pause(const TweenId& id);
  static int Complete(const TweenId& id);
  static int Restart(const TweenId& id);
  static int Rewind(const TweenId& id);
  static int PlayAll();
  static int PauseAll();

  static std::vector<TweenPtr> TweensById(const TweenId& id, bool playingOnly = false);
  static std::vector<TweenPtr> TweensByTarget(const Object* target, bool playingOnly = false);
  static std::vector<TweenPtr> PlayingTweens();
  static bool IsTweening(const TweenId& id, bool alsoCheckIfPlaying = false);
  static bool IsTweeningTarget(const Object* target, bool alsoCheckIfPlaying = false);
  static int TotalActiveTweens();
  static int TotalPlayingTweens();

  // Moves every Manual tween by these seconds.
  static void ManualUpdate(float deltaTime, float unscaledDeltaTime);

  // Library-wide settings.
  static TweenDefaults& Defaults();
  static float timeScale;
  static float fixedDeltaTime;
  static LogBehaviour logBehaviour;

  // Takes a tween made elsewhere (a tweener of a custom type): defaults, auto-play and updates.
  static void Add(const TweenPtr& tween);
  // Kills every tween quietly and forgets the settings (test isolation).
  static void Reset();
};

}  // namespace Engine::Tweening
