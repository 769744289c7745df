// The camera rig's per-frame cost during a steady one-finger drag against the same frame with the rig idle,
// in one run: a main camera with a brain, the gesture component and the orbit rig, eight prepared virtual
// cameras with framing bodies (one live), a followed target, on a 1920 x 1080 mobile screen.
//   Rig/Reference  whole frames with no touch: the rig, the gestures and the brain have nothing to do;
//   Rig/Drag       whole frames in which the finger moves 4 pixels (sideways and back, so it stays on
//                  screen): the touch walk, singleMove, the easing of yaw and pitch, the brain's damping.
// After the timings, the heap allocations in 100 frames with no touch, with a finger held still (the same
// input feed, no gesture) and of the drag; the drag's own are the difference to the still finger.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include <benchmark/benchmark.h>

#include "camera/CameraInputHelp.h"
#include "camera/OrbitCamera.h"
#include "engine/Application.h"
#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/vcam/CameraBrain.h"
#include "engine/vcam/VirtualCamera.h"
#include "support/AllocationCounter.h"
#include "support/RatioReporter.h"

namespace {

constexpr int kVirtualCameras = 8;

class RigScene {
 public:
  RigScene() : m_clock(std::make_shared<Engine::ManualClock>()) {
    Engine::FrameLoop::Reset();
    Engine::Time::SetClock(m_clock);
    Engine::Application::SetPlatform(Engine::RuntimePlatform::Android);
    Engine::Screen::SetResolution(1920, 1080);
    Engine::Transform* target = Engine::GameObject::Create("Hero")->GetTransform();
    Engine::Transform* container = Engine::GameObject::Create("VirtualCamera")->GetTransform();
    for (int i = 1; i <= kVirtualCameras; ++i) {
      Engine::GameObject* object = Engine::GameObject::Create("vcam" + std::to_string(i));
      object->GetTransform()->SetParent(container);
      auto* vcam = object->AddComponent<Engine::VirtualCamera>();
      vcam->SetBody<Engine::FramingBody>();
      vcam->SetFollow(target);
      vcam->priority = i == 1 ? 20 : 10;
    }
    Engine::GameObject* camera = Engine::GameObject::Create("Main Camera");
    camera->AddComponent<Engine::Camera>();
    camera->AddComponent<Engine::CameraBrain>();
    camera->AddComponent<HarlGame::CameraInputHelp>();
    camera->AddComponent<HarlGame::OrbitCamera>()->SetFollowedTransformField(target);
    for (int i = 0; i < 3; ++i) Frame();
  }
  ~RigScene() {
    Engine::FrameLoop::Reset();
    Engine::Time::SetClock(nullptr);
  }

  void Frame() {
    m_clock->Advance(1.0 / 60.0);
    Engine::FrameLoop::RunFrame();
  }
  void IdleFrame() {
    Engine::InputFeed::SetTouches({});
    Frame();
  }
  // A finger held still: the same input feed as a drag, but no gesture.
  void StillFrame() {
    Engine::InputFeed::SetTouches({{0, m_at, {0, 0}, Engine::TouchPhase::Stationary}});
    Frame();
  }
  void DragFrame() {
    if (!m_down) {
      Engine::InputFeed::SetTouches({{0, m_at, {0, 0}, Engine::TouchPhase::Began}});
      m_down = true;
    } else {
      const float step = (m_frame++ / 50) % 2 == 0 ? 4.0f : -4.0f;
      m_at.x += step;
      Engine::InputFeed::SetTouches({{0, m_at, {step, 0}, Engine::TouchPhase::Moved}});
    }
    Frame();
  }

 private:
  std::shared_ptr<Engine::ManualClock> m_clock;
  glm::vec2 m_at{960, 540};
  bool m_down = false;
  int m_frame = 0;
};

void RigReference(benchmark::State& state) {
  RigScene scene;
  for (auto _ : state) scene.IdleFrame();
}

void RigDrag(benchmark::State& state) {
  RigScene scene;
  for (auto _ : state) scene.DragFrame();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RegisterBenchmark("Rig/Reference", RigReference)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Rig/Drag", RigDrag)->Unit(benchmark::kMicrosecond);
  BenchSupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios("per-frame cost as a ratio of the idle frame (same run):");

  long idle = 0;
  long still = 0;
  long drag = 0;
  {
    RigScene scene;
    idle = BenchSupport::AllocationsIn(100, [&] { scene.IdleFrame(); });
    still = BenchSupport::AllocationsIn(100, [&] { scene.StillFrame(); });
  }
  {
    RigScene scene;
    scene.DragFrame();
    scene.DragFrame();
    drag = BenchSupport::AllocationsIn(100, [&] { scene.DragFrame(); });
  }
  std::printf(
      "heap allocations in 100 frames: idle %ld, a finger held still %ld, steady drag %ld; the drag's own "
      "per "
      "frame (drag - still): %.2f\n",
      idle, still, drag, static_cast<double>(drag - still) / 100.0);
  benchmark::Shutdown();
  return 0;
}
