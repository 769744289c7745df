/*
 * Feeds JSON text to the clip and controller parsers and checks the objects that come out. Each
 * parser returns a value together with an error text; a good document gives a value, a bad one a
 * null value and a message naming the problem. Controllers refer to clips by name, so their parser
 * also takes a lookup function that turns a name into a clip.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/AnimationJson.h"
#include "support/EngineFixture.h"

namespace {

using namespace Engine;

class AnimationJsonTest : public TestSupport::EngineTest {};

// Keys come in two forms: arrays that start with time and value and may go on with tangents, and
// objects with named fields. The second curve leaves out its path.
constexpr const char* kClip = R"({
  "format": "harl-clip", "version": 1, "name": "wave", "wrapMode": "Loop", "frameRate": 24,
  "curves": [
    {"path": "arm", "property": "localEulerAngles.z", "keys": [[0, 0], [0.5, 90, 0, 0], [1, 0]]},
    {"property": "active", "postWrap": "Loop",
     "keys": [{"time": 0, "value": 1, "out": "step"}, {"time": 1, "value": 0, "weighted": "In", "inWeight": 0.2}]}
  ],
  "events": [{"time": 0.5, "function": "Wave", "string": "hi", "int": 2}]
})";

TEST_F(AnimationJsonTest, ClipsReadEveryPart) {
  const auto parsed = ParseAnimationClip(kClip);
  // The value is dereferenced below, so a failed parse has to end the test here and print the
  // parser's error.
  ASSERT_NE(parsed.value, nullptr) << parsed.error;
  const AnimationClip& clip = *parsed.value;
  EXPECT_EQ(clip.GetName(), "wave");
  EXPECT_EQ(clip.wrapMode, WrapMode::Loop);
  EXPECT_EQ(clip.frameRate, 24.0f);
  EXPECT_EQ(clip.Length(), 1.0f);
  ASSERT_EQ(clip.Curves().size(), 2u);
  EXPECT_EQ(clip.Curves()[0].path, "arm");
  EXPECT_EQ(clip.Curves()[0].curve.Evaluate(0.5f), 90.0f);
  const AnimationCurve& active = clip.Curves()[1].curve;
  // The word "step" in the document becomes an infinite out tangent, the curve's own mark for
  // holding a value until the next key.
  EXPECT_TRUE(std::isinf(active.Keys()[0].outTangent));
  EXPECT_EQ(active.Keys()[1].weightedMode, WeightedMode::In);
  EXPECT_EQ(active.postWrapMode, WrapMode::Loop);
  ASSERT_EQ(clip.Events().size(), 1u);
  EXPECT_EQ(clip.Events()[0].stringParameter, "hi");
  EXPECT_EQ(clip.Events()[0].intParameter, 2);
}

TEST_F(AnimationJsonTest, ControllersResolveClipsStatesAndParameters) {
  AnimationClip* idle = AnimationClip::Create("idle");
  AnimationClip* run = AnimationClip::Create("run");
  // Names other than these two give null, which the parser reports as an unknown clip, as the
  // malformed documents below show.
  const auto find = [&](std::string_view name) -> AnimationClip* {
    return name == "idle" ? idle : name == "run" ? run : nullptr;
  };
  const auto parsed = ParseAnimatorController(R"({
    "format": "harl-controller", "version": 1, "name": "hero",
    "parameters": [{"name": "Speed", "type": "Float", "default": 0.5}, {"name": "Jump", "type": "Trigger"},
                   {"name": "Grounded", "type": "Bool", "default": true}],
    "layers": [{"name": "Base Layer", "defaultState": "Run",
      "states": [{"name": "Idle", "clip": "idle", "tag": "ground"}, {"name": "Run", "clip": "run", "speed": 2, "loop": true}],
      "transitions": [
        {"from": "Idle", "to": "Run", "conditions": [{"parameter": "Speed", "mode": "Greater", "threshold": 0.1}],
         "duration": 0.2},
        {"from": "any", "to": "Idle", "conditions": [{"parameter": "Jump"}], "exitTime": 0.75, "fixedDuration": false}
      ]}]
  })",
                                              find);
  ASSERT_NE(parsed.value, nullptr) << parsed.error;
  const AnimatorController& controller = *parsed.value;
  ASSERT_EQ(controller.parameters.size(), 3u);
  EXPECT_EQ(controller.parameters[0].defaultFloat, 0.5f);
  EXPECT_TRUE(controller.parameters[2].defaultBool);
  const AnimatorLayer& layer = controller.layers.at(0);
  // State names turn into indices into the layer's states: "Run" is the second state, so it
  // becomes 1.
  EXPECT_EQ(layer.defaultState, 1);
  EXPECT_EQ(layer.states[1].clip.Get(), run);
  EXPECT_EQ(layer.states[1].speed, 2.0f);
  ASSERT_EQ(layer.transitions.size(), 2u);
  // The presence of "exitTime" in the document is what sets hasExitTime; the first transition has
  // no such field and stays without one.
  EXPECT_FALSE(layer.transitions[0].hasExitTime);
  // The source name "any" stands for every state and is stored as -1, which no real state index
  // can be.
  EXPECT_EQ(layer.transitions[1].from, -1);
  EXPECT_TRUE(layer.transitions[1].hasExitTime);
  EXPECT_FALSE(layer.transitions[1].fixedDuration);
}

TEST_F(AnimationJsonTest, MalformedDocumentsSayWhatIsWrong) {
  // Taken before the first parse, so an object left alive by any of the failing parses shows up in
  // the comparison at the end.
  const std::size_t before = ObjectLifetime::LiveCount();
  const struct {
    const char* json;
    const char* error;
  } cases[] = {
      {"[1, 2", "parse error"},
      {R"({"format": "harl-clip", "version": 2})", "'version' must be 1"},
      {R"({"format": "harl-clip", "version": 1, "wrapMode": "Sometimes"})", "no wrap mode \"Sometimes\""},
      {R"({"format": "harl-clip", "version": 1, "curves": [{"property": "x", "keys": [[1]]}]})",
       "a key array"},
  };
  // The messages are matched by a part of their text, so they may say more around it. The last
  // case fails because its key array holds a time and no value.
  for (const auto& c : cases) {
    const auto parsed = ParseAnimationClip(c.json);
    EXPECT_EQ(parsed.value, nullptr);
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
  }
  const auto controller = ParseAnimatorController(
      R"({"format": "harl-controller", "version": 1, "layers": [{"states": [{"name": "A", "clip": "missing"}]}]})",
      [](std::string_view) { return nullptr; });
  // The lookup above answers null for each name, so the state's clip cannot be resolved and the
  // message has to quote the missing name.
  EXPECT_NE(controller.error.find("unknown clip \"missing\""), std::string::npos) << controller.error;
  EXPECT_EQ(ObjectLifetime::LiveCount(), before);  // nothing half-made is left behind
}

}  // namespace
