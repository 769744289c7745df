// The motion libraries' per-frame cost against hand-written loops doing the same work, in one run:
//   Tweens/Reference   10,000 positions moved by an inline out-quad yoyo, written straight to transforms;
//   Tweens/Library     the same 10,000 moves as local-move tweens, one manual update per frame;
//   Animators/Reference 500 transforms given three curve values each (AnimationCurve::Evaluate);
//   Animators/Library  500 animators on one controller (two looping states, a transition by parameter)
//                      stepped once each per frame.
// After the timings, the number of heap allocations in 100 steady frames of each library case.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/anim/Animator.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tweens.h"
#include "support/AllocationCounter.h"
#include "support/RatioReporter.h"

namespace {

// Both tween cases move this many transforms, so one benchmark iteration stands for one frame of
// equal work on either side.
constexpr int kTweens = 10000;
constexpr int kAnimators = 500;
// Each benchmark iteration advances time by this step, so a one-second move needs about 60
// iterations for a single pass.
constexpr float kFrame = 1.0f / 60.0f;

// Returns raw pointers in creation order; destroying the vector does not destroy the transforms.
// Callers index it with the same i that picks the target and duration.
std::vector<Engine::Transform*> MakeTransforms(int count) {
  std::vector<Engine::Transform*> transforms;
  transforms.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) transforms.push_back(Engine::GameObject::Create("t")->GetTransform());
  return transforms;
}

void TweensReference(benchmark::State& state) {
  Engine::FrameLoop::Reset();
  const auto transforms = MakeTransforms(kTweens);
  struct Move {
    glm::vec3 from, to;
    float duration, time;
  };
  std::vector<Move> moves;
  // The remainder is taken before the addition, so durations run from 1 to 7 seconds: i = 9 gives
  // 1 + 2 = 3. StartTweens uses the same targets and durations, and the two must change together
  // for the ratio to mean anything.
  for (int i = 0; i < kTweens; ++i)
    moves.push_back({glm::vec3(0.0f), glm::vec3(float(i), 1.0f, 2.0f), 1.0f + i % 7, 0.0f});
  for (auto _ : state) {
    for (int i = 0; i < kTweens; ++i) {
      Move& m = moves[static_cast<std::size_t>(i)];
      m.time += kFrame;
      // Counts the finished passes, which gives both the position within the current pass and its
      // direction. With duration 2 and time 2.5, loops is 1 and p is 0.5 / 2 = 0.25.
      const float loops = std::floor(m.time / m.duration);
      float p = (m.time - loops * m.duration) / m.duration;
      // Odd passes run backwards. Flipping p before the easing makes the way back retrace the same
      // curve: 0.25 becomes 0.75, which eases to 1 - 0.25 * 0.25 = 0.9375.
      if (static_cast<int>(loops) % 2 == 1) p = 1.0f - p;
      const float eased = 1.0f - (1.0f - p) * (1.0f - p);
      transforms[static_cast<std::size_t>(i)]->localPosition = m.from + (m.to - m.from) * eased;
    }
    benchmark::DoNotOptimize(transforms.front()->localPosition);
  }
  Engine::FrameLoop::Reset();
}

// Builds the library's side of the comparison and leaves the tweens running. TweensLibrary and the
// allocation count in main both start from here, and both reset the tweens afterwards.
void StartTweens() {
  Engine::FrameLoop::Reset();
  Engine::Tweening::Tweens::Reset();
  // Only this list of pointers goes away when the function returns; the tweens keep moving the
  // transforms in the callers' updates.
  const auto transforms = MakeTransforms(kTweens);
  for (int i = 0; i < kTweens; ++i) {
    Engine::Tweening::LocalMove(transforms[static_cast<std::size_t>(i)], glm::vec3(float(i), 1.0f, 2.0f),
                                1.0f + i % 7)
        ->SetEase(Engine::Tweening::Ease::OutQuad)
        .SetLoops(-1, Engine::Tweening::LoopType::Yoyo)
        .SetUpdate(Engine::Tweening::UpdateType::Manual);
  }
  Engine::Tweening::Tweens::ManualUpdate(kFrame, kFrame);  // every tween reads its start
}

void TweensLibrary(benchmark::State& state) {
  StartTweens();
  for (auto _ : state) Engine::Tweening::Tweens::ManualUpdate(kFrame, kFrame);
  Engine::Tweening::Tweens::Reset();
  Engine::FrameLoop::Reset();
}

// The curves are added in the order x, y, z rotation, and AnimatorsReference picks them by index
// 0, 1 and 2, so a change of order here must be made there too.
Engine::AnimationClip* Clip(const char* name, float amplitude) {
  auto* clip = Engine::AnimationClip::Create(name);
  clip->wrapMode = Engine::WrapMode::Loop;
  clip->SetCurve("", "localPosition.x", Engine::AnimationCurve::EaseInOut(0, 0, 1, amplitude));
  // Rises from 0 to the amplitude at half a second and returns to 0 at one second, so y has no
  // jump where the clip loops.
  clip->SetCurve("", "localPosition.y",
                 Engine::AnimationCurve(
                     {Engine::Keyframe(0, 0), Engine::Keyframe(0.5f, amplitude), Engine::Keyframe(1, 0)}));
  clip->SetCurve("", "localEulerAngles.z", Engine::AnimationCurve::Linear(0, 0, 1, 90 * amplitude));
  return clip;
}

std::vector<Engine::Animator*> StartAnimators() {
  Engine::FrameLoop::Reset();
  auto* controller = Engine::AnimatorController::Create("bench");
  controller->parameters = {{"Speed", Engine::AnimatorParameterType::Float, 0, 0, false}};
  Engine::AnimatorLayer layer;
  // The transitions below name states by their position in this list: 0 is Idle and 1 is Run.
  layer.states = {{"Idle", Clip("idle", 1.0f), 1.0f, "", false}, {"Run", Clip("run", 3.0f), 1.0f, "", false}};
  Engine::AnimatorTransition go{0, 1, {{"Speed", Engine::AnimatorConditionMode::Greater, 0.5f}}};
  // The durations are set before go and stop are put in the layer's list, and the layer is
  // complete before the controller receives it.
  go.duration = 0.3f;
  Engine::AnimatorTransition stop{1, 0, {{"Speed", Engine::AnimatorConditionMode::Less, 0.5f}}};
  stop.duration = 0.3f;
  layer.transitions = {go, stop};
  controller->layers = {layer};
  std::vector<Engine::Animator*> animators;
  for (int i = 0; i < kAnimators; ++i) {
    auto* animator = Engine::GameObject::Create("a")->AddComponent<Engine::Animator>();
    animator->SetController(controller);
    // The values lie on either side of the 0.5 threshold: the 250 even animators satisfy the
    // condition of go, while the 250 odd ones, at 0, do not.
    animator->SetFloat("Speed", i % 2 == 0 ? 1.0f : 0.0f);
    // The first step is taken here, so work that happens only once per animator stays out of the
    // timed loop and the allocation count.
    animator->Step(kFrame);
    animators.push_back(animator);
  }
  return animators;
}

void AnimatorsReference(benchmark::State& state) {
  Engine::FrameLoop::Reset();
  const auto transforms = MakeTransforms(kAnimators);
  Engine::AnimationClip* clip = Clip("reference", 3.0f);
  std::vector<float> times(kAnimators, 0.0f);
  for (auto _ : state) {
    for (int i = 0; i < kAnimators; ++i) {
      float& t = times[static_cast<std::size_t>(i)];
      // The curves' keys end at 1 second, so wrapping at 1 keeps t in their range and imitates the
      // clip's looping.
      t = std::fmod(t + kFrame, 1.0f);
      Engine::Transform* transform = transforms[static_cast<std::size_t>(i)];
      const auto& curves = clip->Curves();
      transform->localPosition.x = curves[0].curve.Evaluate(t);
      transform->localPosition.y = curves[1].curve.Evaluate(t);
      // The curve holds degrees, while glm builds a quaternion from Euler angles in radians, hence
      // the conversion.
      transform->localRotation = glm::quat(glm::radians(glm::vec3(0, 0, curves[2].curve.Evaluate(t))));
    }
    benchmark::DoNotOptimize(transforms.front()->localPosition);
  }
  Engine::FrameLoop::Reset();
}

void AnimatorsLibrary(benchmark::State& state) {
  const auto animators = StartAnimators();
  for (auto _ : state) {
    for (Engine::Animator* animator : animators) animator->Step(kFrame);
  }
  Engine::FrameLoop::Reset();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RegisterBenchmark("Tweens/Reference", TweensReference)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Tweens/Library", TweensLibrary)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Animators/Reference", AnimatorsReference)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Animators/Library", AnimatorsLibrary)->Unit(benchmark::kMicrosecond);
  BenchSupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios("per-frame cost as a ratio of the hand-written loop (same run):");

  // Setup runs before the counter starts, so its own allocations are left out. The count covers
  // 100 updates of all 10,000 tweens.
  StartTweens();
  const long tweenAllocations =
      BenchSupport::AllocationsIn(100, [] { Engine::Tweening::Tweens::ManualUpdate(kFrame, kFrame); });
  Engine::Tweening::Tweens::Reset();
  const auto animators = StartAnimators();
  // Captures the list by reference and steps every animator 100 times, 50,000 steps in total.
  const long animatorAllocations = BenchSupport::AllocationsIn(100, [&] {
    for (Engine::Animator* animator : animators) animator->Step(kFrame);
  });
  Engine::FrameLoop::Reset();
  std::printf("heap allocations in 100 steady frames: %d tweens %ld, %d animators %ld\n", kTweens,
              tweenAllocations, kAnimators, animatorAllocations);
  benchmark::Shutdown();
  return 0;
}
