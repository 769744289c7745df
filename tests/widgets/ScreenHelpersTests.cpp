// The health-bar follower and the image scaler on real cameras and rectangles. The UI camera is
// orthographic with one world unit per pixel, looking at a parent rectangle centred at the origin, so a
// screen point lands at its offset from the screen's centre; the scene camera projects with its own matrix.
#include <gtest/gtest.h>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiFixture.h"
#include "widgets/BloodFollowTarget.h"
#include "widgets/UIImageScaler.h"

namespace {

using HarlGame::BloodFollowTarget;

// Builds two cameras, a parent rectangle and a follower below it. The tests move the target
// through SetTarget, let StartFollow or a frame place the element, and compare Shown() with
// Expected().
class BloodFollowTargetTest : public TestSupport::EngineTest {
 protected:
  BloodFollowTargetTest() {
    // The resolution comes first because every later number depends on it: Expected() subtracts
    // half of 1920 and 1080, and the parent has the same size.
    Engine::Screen::SetResolution(1920, 1080);
    playerCamera = Camera("Scene");
    uiCamera = Camera("UI");
    uiCamera->orthographic = true;
    // An orthographic size is half the visible height, so 540 shows 1080 units on a screen 1080
    // pixels high.
    uiCamera->orthographicSize = 540.0f;
    parent = Engine::GameObject::Create("Parent")->AddComponent<Engine::RectTransform>();
    parent->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Horizontal, 1920.0f);
    parent->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Vertical, 1080.0f);
    Engine::GameObject* bar = Engine::GameObject::Create("Bar");
    bar->AddComponent<Engine::RectTransform>()->SetParent(parent, false);
    follower = bar->AddComponent<BloodFollowTarget>();
  }
  // The screen size is global and outlives the test, so it goes back to 1280x720 for tests that
  // count on a centre of (640, 360).
  ~BloodFollowTargetTest() override { Engine::Screen::SetResolution(1280, 720); }

  static Engine::Camera* Camera(const std::string& name) {
    Engine::GameObject* object = Engine::GameObject::Create(name);
    // Ten units back on z, so the world points used below, with z from 0 to 5, lie 10 to 15 units
    // away along that axis.
    object->GetTransform()->SetPosition({0.0f, 0.0f, -10.0f});
    return object->AddComponent<Engine::Camera>();
  }

  // Where the element belongs for a world point: its screen point's offset from the centre.
  glm::vec3 Expected(glm::vec3 world) const {
    // A point that projects to the screen's centre, (960, 540), gives (0, 0); one at (1060, 500)
    // gives (100, -40).
    const glm::vec3 screen = playerCamera->WorldToScreenPoint(world);
    return {screen.x - 960.0f, screen.y - 540.0f, 0.0f};
  }
  glm::vec3 Shown() const { return follower->GetTransform()->localPosition; }

  Engine::Camera* playerCamera = nullptr;
  Engine::Camera* uiCamera = nullptr;
  Engine::RectTransform* parent = nullptr;
  BloodFollowTarget* follower = nullptr;
};

// x and y get a tolerance because they pass through projection arithmetic in floats. z must be
// exactly 0, whatever expected.z holds, as the element stays in its parent's plane.
void ExpectNear(glm::vec3 actual, glm::vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-2f);
  EXPECT_NEAR(actual.y, expected.y, 1e-2f);
  EXPECT_EQ(actual.z, 0.0f);
}

TEST_F(BloodFollowTargetTest, StartFollowNamesTheFirstMissingPieceInOrderAndStaysOff) {
  struct Case {
    bool player, ui, parent;
    const char* message;
  };
  // Each row lacks at least the piece it names. The first and third rows lack later pieces too, so
  // they also pin the order: scene camera, UI camera, parent.
  for (const Case& c : {Case{false, false, false, BloodFollowTarget::kNoPlayerCamera},
                        Case{false, true, true, BloodFollowTarget::kNoPlayerCamera},
                        Case{true, false, false, BloodFollowTarget::kNoUiCamera},
                        Case{true, true, false, BloodFollowTarget::kNoParent}}) {
    // Without the clear, the errors of earlier rows would still be in the list, which is compared
    // whole.
    console.Clear();
    follower->SetTarget({0, 0, 0}, c.parent ? parent : nullptr, c.ui ? uiCamera : nullptr,
                        c.player ? playerCamera : nullptr, 0.0f);
    follower->StartFollow();
    EXPECT_EQ(console.Texts(Engine::LogType::Error), std::vector<std::string>{c.message}) << c.message;
    EXPECT_FALSE(follower->isFollowing());
  }
  EXPECT_EQ(std::string(BloodFollowTarget::kNoPlayerCamera), "场景摄像机没有赋值");
  EXPECT_EQ(std::string(BloodFollowTarget::kNoUiCamera), "UI摄像机没有赋值");
  EXPECT_EQ(std::string(BloodFollowTarget::kNoParent), "父类Trans没有赋值");
}

TEST_F(BloodFollowTargetTest, TheElementSitsOverTheRaisedPointAndFollowsItEachFrame) {
  // The last argument raises the point along y: 0.5 + 1.5 gives the 2.0 expected below.
  follower->SetTarget({1.0f, 0.5f, 2.0f}, parent, uiCamera, playerCamera, 1.5f);
  EXPECT_EQ(Shown(), glm::vec3(0.0f));  // nothing moves before following starts
  follower->StartFollow();
  // No frame has run since StartFollow, so the call itself must place the element.
  ExpectNear(Shown(), Expected({1.0f, 2.0f, 2.0f}));
  // Guards against a pass by accident, since an element that never moved would also sit at x = 0.
  EXPECT_NE(Shown().x, 0.0f);
  follower->SetTarget({-2.0f, 0.0f, 5.0f}, parent, uiCamera, playerCamera, 1.5f);
  Frame();
  ExpectNear(Shown(), Expected({-2.0f, 1.5f, 5.0f}));
  EXPECT_EQ(follower->playerUIPosition(), glm::vec2(Shown()));
  follower->StopFollow();
  follower->SetTarget({3.0f, 0.0f, 5.0f}, parent, uiCamera, playerCamera, 1.5f);
  Frame();
  // The target is now at x = 3, but after StopFollow the element keeps the place it got from the
  // target at x = -2.
  ExpectNear(Shown(), Expected({-2.0f, 1.5f, 5.0f}));
}

// With the stay flag set, the point is captured when following starts. Later SetTarget calls are
// stored but show only after a stop and a new start.
TEST_F(BloodFollowTargetTest, PinModeKeepsTheFirstPointUntilFollowingRestarts) {
  follower->SetIsStay(true);
  follower->SetTarget({1.0f, 0.0f, 2.0f}, parent, uiCamera, playerCamera, 0.0f);
  follower->StartFollow();
  const glm::vec3 pinned = Shown();
  ExpectNear(pinned, Expected({1.0f, 0.0f, 2.0f}));
  follower->SetTarget({-3.0f, 1.0f, 4.0f}, parent, uiCamera, playerCamera, 0.0f);
  Frames(2);
  follower->StartFollow();  // already following: nothing
  // Exact equality is right here, unlike in ExpectNear: both values are read from the same
  // element, which must not have moved at all.
  EXPECT_EQ(Shown(), pinned);
  follower->StopFollow();
  follower->StartFollow();
  ExpectNear(Shown(), Expected({-3.0f, 1.0f, 4.0f}));
}

class UIImageScalerTest : public UiTest::UiTest {
 protected:
  UIImageScalerTest() {
    Engine::Screen::SetResolution(1920, 1080);
    Frame();  // the canvas covers the screen from its first layout on
  }

  // The size is set before the scaler is added, and the scaler acts only in a later frame, so a
  // test must run Frame() before it reads the result.
  Engine::RectTransform* Image(glm::vec2 size, Engine::RectTransform* parent = nullptr) {
    Engine::RectTransform* rect = Element("Background", parent);
    rect->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Horizontal, size.x);
    rect->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Vertical, size.y);
    rect->GetGameObject()->AddComponent<HarlGame::UIImageScaler>();
    return rect;
  }
};

TEST_F(UIImageScalerTest, AnImageGrowsByTheLargerRatioToCoverTheCanvasOnce) {
  struct Case {
    glm::vec2 size, scaled;
  };
  // For 1000x500 the ratios are 1.92 and 2.16; the larger gives 2160x1080. For 500x1000 they are
  // 3.84 and 1.08, giving 1920x3840. The 3840x2160 image has 0.5 for both, so it also shrinks to
  // fit.
  for (const Case& c :
       {Case{{1000, 500}, {2160, 1080}}, Case{{500, 1000}, {1920, 3840}}, Case{{3840, 2160}, {1920, 1080}}}) {
    Engine::RectTransform* rect = Image(c.size);
    Frame();
    EXPECT_NEAR(rect->rect().width, c.scaled.x, 1e-2f) << c.size.x << "x" << c.size.y;
    EXPECT_NEAR(rect->rect().height, c.scaled.y, 1e-2f) << c.size.x << "x" << c.size.y;
    // A width of 10 no longer covers the canvas, so a scaler that ran every frame would enlarge it
    // again.
    rect->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Horizontal, 10.0f);
    Frame();
    EXPECT_EQ(rect->rect().width, 10.0f);  // never rescales
  }
}

TEST_F(UIImageScalerTest, WithoutACanvasAboveItNothingChanges) {
  // Created directly instead of through Element(), so the rectangle has no parent and the scaler
  // finds no canvas to measure against.
  Engine::GameObject* loose = Engine::GameObject::Create("Loose");
  Engine::RectTransform* rect = loose->AddComponent<Engine::RectTransform>();
  rect->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Horizontal, 1000.0f);
  loose->AddComponent<HarlGame::UIImageScaler>();
  Frame();
  EXPECT_EQ(rect->rect().width, 1000.0f);
}

}  // namespace
