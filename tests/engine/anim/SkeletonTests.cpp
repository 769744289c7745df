#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/GameObject.h"
#include "engine/anim/SkeletonGraphic.h"
#include "support/EngineFixture.h"

namespace {

using namespace Engine::Skeletal;

// A root at (100, 0) scaled by 2, an arm on it at (10, 0) and a hand at the arm's end (20, 0). "raise"
// turns the arm from 0 to 90 degrees in a second, swaps the hand's picture half way and fires "clap" at
// 0.75; "drop" holds the arm at -90.
constexpr const char* kSkeleton = R"({
  "format": "harl-skeleton", "version": 1,
  "bones": [{"name": "root", "x": 100, "scaleX": 2, "scaleY": 2},
            {"name": "arm", "parent": "root", "x": 10, "length": 20},
            {"name": "hand", "parent": "arm", "x": 20}],
  "slots": [{"name": "body", "bone": "root", "attachment": "torso"},
            {"name": "hand", "bone": "hand", "attachment": "open", "color": [1, 0, 0, 1]}],
  "attachments": {"body": {"torso": {"width": 8, "height": 16}},
                  "hand": {"open": {"region": "palm", "width": 4, "height": 4}, "fist": {"width": 2, "height": 2}}},
  "regions": {"palm": [0, 0, 16, 16], "torso": [16, 0, 16, 32]},
  "animations": {
    "raise": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}},
              "slots": {"hand": {"attachment": [{"time": 0.5, "name": "fist"}]}},
              "events": [{"time": 0.75, "name": "clap", "int": 3}]},
    "drop": {"bones": {"arm": {"rotate": [{"time": 0, "angle": -90}]}}, "duration": 1}
  }
})";

class SkeletonTest : public TestSupport::EngineTest {
 protected:
  SkeletonTest() {
    std::string error;
    data = SkeletonData::Parse(kSkeleton, error);
    EXPECT_NE(data, nullptr) << error;
  }
  std::shared_ptr<SkeletonData> data;
};

void ExpectPoint(glm::vec2 actual, glm::vec2 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3);
  EXPECT_NEAR(actual.y, expected.y, 1e-3);
}

TEST_F(SkeletonTest, BoneWorldTransformsAtKnownTimes) {
  Skeleton skeleton(data);
  AnimationStateRunner state(data);
  ASSERT_NE(state.SetAnimation(0, "raise", false), nullptr);
  EXPECT_EQ(state.SetAnimation(0, "fly", false), nullptr);
  struct Case {
    float at;
    float armDegrees;
  };
  float time = 0.0f;
  for (const Case c : {Case{0.25f, 22.5f}, Case{0.5f, 45.0f}, Case{1.0f, 90.0f}, Case{1.5f, 90.0f}}) {
    state.Update(c.at - time);
    time = c.at;
    state.Apply(skeleton);
    const Bone& arm = skeleton.Bones()[1];
    const Bone& hand = skeleton.Bones()[2];
    const float r = c.armDegrees * std::numbers::pi_v<float> / 180.0f;
    // The arm sits at root + 2·(10, 0); the hand 2·20 further along the arm's direction.
    ExpectPoint({arm.worldX, arm.worldY}, {120, 0});
    ExpectPoint({hand.worldX, hand.worldY}, {120 + 40 * std::cos(r), 40 * std::sin(r)});
    EXPECT_NEAR(hand.WorldRotation(), c.armDegrees, 1e-3);
    // A point one unit along the hand's x is two world units away (the root's scale).
    ExpectPoint(hand.LocalToWorld({1, 0}), {120 + 42 * std::cos(r), 42 * std::sin(r)});
  }
}

TEST_F(SkeletonTest, AttachmentSwitchesEventsQueuesAndMixing) {
  Skeleton skeleton(data);
  AnimationStateRunner state(data);
  std::vector<std::string> heard;
  state.listener.start = [&](int, const std::string& name) { heard.push_back("start " + name); };
  state.listener.event = [&](int, const SkeletonEvent& e) {
    heard.push_back(e.name + " " + std::to_string(e.intValue));
  };
  state.listener.complete = [&](int, const std::string& name) { heard.push_back("complete " + name); };
  state.listener.end = [&](int, const std::string& name) { heard.push_back("end " + name); };
  state.SetAnimation(0, "raise", false);
  state.AddAnimation(0, "drop", true);
  state.SetMix("raise", "drop", 0.5f);
  state.Update(0.4f);
  state.Apply(skeleton);
  EXPECT_EQ(skeleton.AttachmentOf(1)->name, "open");
  state.Update(0.2f);
  state.Apply(skeleton);
  EXPECT_EQ(skeleton.AttachmentOf(1)->name, "fist");
  state.Update(0.4f);  // raise ends at 1.0; drop starts mixing in from its next update
  state.Update(0.25f);
  state.Apply(skeleton);
  // Half way through the mix from raise's 90 towards drop's -90.
  EXPECT_NEAR(skeleton.Bones()[1].rotation, 0.0f, 1e-3);
  state.Update(0.5f);
  state.Apply(skeleton);
  EXPECT_NEAR(skeleton.Bones()[1].rotation, -90.0f, 1e-3);
  EXPECT_EQ(skeleton.AttachmentOf(1)->name, "open");  // drop keys no attachment: the setup pose's
  EXPECT_EQ(heard,
            (std::vector<std::string>{"start raise", "clap 3", "complete raise", "start drop", "end raise"}));
}

TEST_F(SkeletonTest, MalformedSkeletonsSayWhatIsWrong) {
  std::string error;
  EXPECT_EQ(
      SkeletonData::Parse(
          R"({"format": "harl-skeleton", "version": 1, "bones": [{"name": "a", "parent": "b"}]})", error),
      nullptr);
  EXPECT_NE(error.find("no bone \"b\""), std::string::npos) << error;
  EXPECT_EQ(SkeletonData::Parse(R"({"format": "harl-skeleton", "version": 1, "bones": []})", error), nullptr);
  EXPECT_NE(error.find("needs a bone"), std::string::npos) << error;
}

TEST_F(SkeletonTest, TheGraphicDrawsOneQuadPerShownAttachment) {
  auto* atlas = Engine::Object::Create<Engine::Texture2D>("atlas", 32, 32);
  auto* graphic = Engine::GameObject::Create("hero")->AddComponent<SkeletonGraphic>();
  graphic->Initialize(data, atlas);
  graphic->AnimationState()->SetAnimation(0, "raise", false);
  graphic->Step(1.0f);
  ASSERT_TRUE(graphic->UpdateMesh());
  const auto& mesh = graphic->mesh();
  ASSERT_EQ(mesh.vertices.size(), 8u);  // torso and fist
  // The torso is 8 x 16 on the root (scale 2) at (100, 0): lower left (92, -16), region uv (0.5, 0) .. (1,
  // 1).
  EXPECT_NEAR(mesh.vertices[0].position.x, 92.0f, 1e-3);
  EXPECT_NEAR(mesh.vertices[0].position.y, -16.0f, 1e-3);
  EXPECT_NEAR(mesh.vertices[0].uv0.x, 0.5f, 1e-5);
  EXPECT_NEAR(mesh.vertices[2].uv0.y, 1.0f, 1e-5);
  EXPECT_EQ(Engine::UI::UnpackColor(mesh.vertices[4].color),
            (Engine::Color{1, 0, 0, 1}));  // the hand slot's tint
}

}  // namespace
