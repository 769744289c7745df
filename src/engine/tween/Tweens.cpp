/*
 * Gives new tweens the library's defaults, and controls or finds existing ones in bulk by id, by
 * target or all together. Add applies the defaults and hands the tween to the manager's list. The
 * bulk controls go through Each, which returns how many tweens it acted on; the queries filter a
 * snapshot of the same list. Nested tweens are left out of both, as their sequence drives them.
 */
#include "engine/tween/Tweens.h"

#include <utility>

#include "engine/tween/TweenManager.h"

namespace Engine::Tweening {

float Tweens::timeScale = 1.0f;
float Tweens::fixedDeltaTime = 0.02f;
LogBehaviour Tweens::logBehaviour = LogBehaviour::ErrorsOnly;

namespace {

// An empty id matches nothing; without this test it would equal the empty id of every tween that
// was given none. The number 7 and the text "7" differ too, as the variant compares the held type
// first.
bool Matches(const Tween& tween, const TweenId& id) {
  return !std::holds_alternative<std::monostate>(id) && tween.Id() == id;
}

bool OfTarget(const Tween& tween, const Object* target) {
  return target != nullptr && tween.Target() == target->Id();
}

// The manager walks a snapshot and checks each tween again before the call, so `act` may kill or
// add tweens; one killed by an earlier callback is neither touched nor counted.
template <class Select, class Act>
int Each(Select&& select, Act&& act) {
  return TweenManager::Instance().ForEachActive([&](Tween& tween) {
    if (!select(tween)) return false;
    act(tween);
    return true;
  });
}

}  // namespace

TweenDefaults& Tweens::Defaults() {
  static TweenDefaults defaults;
  return defaults;
}

// Must run before the caller's own settings, since it overwrites ease, auto-kill, update type and
// loop type.
void Tweens::Add(const TweenPtr& tween) {
  const TweenDefaults& defaults = Defaults();
  tween->SetEase(defaults.ease, defaults.overshootOrAmplitude, defaults.period);
  tween->SetAutoKill(defaults.autoKill);
  tween->SetUpdate(defaults.updateType, defaults.ignoreTimeScale);
  tween->m_loopType = defaults.loopType;
  // With AutoPlaySequences a sequence starts playing and a tweener waits for Play; a value that
  // fits none of the three tests starts everything paused.
  const bool play =
      defaults.autoPlay == AutoPlay::All ||
      (defaults.autoPlay == AutoPlay::AutoPlaySequences && tween->Type() == TweenType::Sequence) ||
      (defaults.autoPlay == AutoPlay::AutoPlayTweeners && tween->Type() != TweenType::Sequence);
  tween->m_playing = play;
  // A tween that is not auto-played reports its play when Play is called.
  tween->m_playFired = !play;
  TweenManager::Instance().Add(tween);
}

std::shared_ptr<Tweener<float>> Tweens::ToAlpha(std::function<Color()> getter,
                                                std::function<void(const Color&)> setter, float endAlpha,
                                                float duration) {
  auto read = [getter] { return getter().a; };
  // The colour is read afresh on every write, so red, green and blue changed meanwhile are kept:
  // (1, 0.5, 0, 1) with alpha 0.25 is written as (1, 0.5, 0, 0.25). `read` has to copy the getter
  // first, because it is moved away here.
  auto write = [getter = std::move(getter), setter = std::move(setter)](const float& alpha) {
    Color color = getter();
    color.a = alpha;
    setter(color);
  };
  return To<float>(std::move(read), std::move(write), endAlpha, duration);
}

std::shared_ptr<Sequence> Tweens::NewSequence() {
  auto sequence = std::make_shared<Sequence>();
  Add(sequence);
  return sequence;
}

// A sequence holding nothing but the interval, so its completion is the call. It can be paused or
// killed before then, and starts by itself only if the default auto-play covers sequences.
TweenPtr Tweens::DelayedCall(float delay, Tween::Callback callback, bool ignoreTimeScale) {
  auto sequence = NewSequence();
  sequence->AppendInterval(delay);
  sequence->SetUpdate(UpdateType::Normal, ignoreTimeScale);
  sequence->OnComplete(std::move(callback));
  return sequence;
}

int Tweens::Kill(const TweenId& id, bool complete) {
  return Each([&](Tween& t) { return Matches(t, id); }, [&](Tween& t) { t.Kill(complete); });
}
int Tweens::KillTarget(const Object* target, bool complete) {
  return Each([&](Tween& t) { return OfTarget(t, target); }, [&](Tween& t) { t.Kill(complete); });
}
int Tweens::KillAll(bool complete) {
  return Each([](Tween&) { return true; }, [&](Tween& t) { t.Kill(complete); });
}
int Tweens::PlayTarget(const Object* target) {
  // Tweens already playing are skipped, so the count leaves them out: of three tweens on the
  // target with one playing, the result is 2.
  return Each([&](Tween& t) { return OfTarget(t, target) && !t.IsPlaying(); }, [](Tween& t) { t.Play(); });
}
int Tweens::PauseTarget(const Object* target) {
  return Each([&](Tween& t) { return OfTarget(t, target) && t.IsPlaying(); }, [](Tween& t) { t.Pause(); });
}
int Tweens::CompleteTarget(const Object* target) {
  return Each([&](Tween& t) { return OfTarget(t, target) && !t.IsComplete(); },
              [](Tween& t) { t.Complete(); });
}
int Tweens::RestartTarget(const Object* target) {
  return Each([&](Tween& t) { return OfTarget(t, target); }, [](Tween& t) { t.Restart(); });
}
int Tweens::RewindTarget(const Object* target) {
  return Each([&](Tween& t) { return OfTarget(t, target); }, [](Tween& t) { t.Rewind(); });
}
int Tweens::Play(const TweenId& id) {
  return Each([&](Tween& t) { return Matches(t, id) && !t.IsPlaying(); }, [](Tween& t) { t.Play(); });
}
int Tweens::Pause(const TweenId& id) {
  return Each([&](Tween& t) { return Matches(t, id) && t.IsPlaying(); }, [](Tween& t) { t.Pause(); });
}
int Tweens::Complete(const TweenId& id) {
  return Each([&](Tween& t) { return Matches(t, id) && !t.IsComplete(); }, [](Tween& t) { t.Complete(); });
}
int Tweens::Restart(const TweenId& id) {
  return Each([&](Tween& t) { return Matches(t, id); }, [](Tween& t) { t.Restart(); });
}
int Tweens::Rewind(const TweenId& id) {
  return Each([&](Tween& t) { return Matches(t, id); }, [](Tween& t) { t.Rewind(); });
}
int Tweens::PlayAll() {
  return Each([](Tween& t) { return !t.IsPlaying(); }, [](Tween& t) { t.Play(); });
}
int Tweens::PauseAll() {
  return Each([](Tween& t) { return t.IsPlaying(); }, [](Tween& t) { t.Pause(); });
}

std::vector<TweenPtr> Tweens::TweensById(const TweenId& id, bool playingOnly) {
  std::vector<TweenPtr> found;
  for (const TweenPtr& tween : TweenManager::Instance().Active()) {
    if (Matches(*tween, id) && (!playingOnly || tween->IsPlaying())) found.push_back(tween);
  }
  return found;
}

std::vector<TweenPtr> Tweens::TweensByTarget(const Object* target, bool playingOnly) {
  std::vector<TweenPtr> found;
  for (const TweenPtr& tween : TweenManager::Instance().Active()) {
    if (OfTarget(*tween, target) && (!playingOnly || tween->IsPlaying())) found.push_back(tween);
  }
  return found;
}

std::vector<TweenPtr> Tweens::PlayingTweens() {
  std::vector<TweenPtr> found;
  for (const TweenPtr& tween : TweenManager::Instance().Active()) {
    if (tween->IsPlaying()) found.push_back(tween);
  }
  return found;
}

// A paused tween still counts unless alsoCheckIfPlaying is set.
bool Tweens::IsTweening(const TweenId& id, bool alsoCheckIfPlaying) {
  return !TweensById(id, alsoCheckIfPlaying).empty();
}

bool Tweens::IsTweeningTarget(const Object* target, bool alsoCheckIfPlaying) {
  return !TweensByTarget(target, alsoCheckIfPlaying).empty();
}

int Tweens::TotalActiveTweens() {
  return static_cast<int>(TweenManager::Instance().Active().size());
}

int Tweens::TotalPlayingTweens() {
  return static_cast<int>(PlayingTweens().size());
}

void Tweens::ManualUpdate(float deltaTime, float unscaledDeltaTime) {
  TweenManager::Instance().Update(UpdateType::Manual, deltaTime, unscaledDeltaTime);
}

// Kills first and quietly, so no kill or complete callback runs. The values below repeat the
// initial ones at the top and must change with them.
void Tweens::Reset() {
  TweenManager::Instance().KillAllQuietly();
  Defaults() = TweenDefaults{};
  timeScale = 1.0f;
  fixedDeltaTime = 0.02f;
  logBehaviour = LogBehaviour::ErrorsOnly;
}

}  // namespace Engine::Tweening
