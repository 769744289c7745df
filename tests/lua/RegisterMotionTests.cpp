// The motion libraries through real Lua: each script drives tweens frame by frame and asserts what it sees.
#include <gtest/gtest.h>

#include <string>

#include "engine/tween/Tweens.h"
#include "lua/ScriptFixture.h"

namespace {

// Shared ground of the motion tests: a script sets up tweens, clips or a skeleton in one Run,
// frames pass, and a later Run checks the values. Whatever a later Run reads must be a Lua global,
// because a `local` ends with its own chunk.
class RegisterMotionTest : public LuaTest::ScriptTest {
 protected:
  // Tweens are static state that outlives a fixture, so they are emptied before each test as well
  // as after it; leftovers would show up in counts such as TotalActiveTweens. `near` compares
  // within 1e-3, which absorbs the rounding of summed frame times.
  RegisterMotionTest() {
    HarlGame::RegisterMotion(lua);
    Engine::Tweening::Tweens::Reset();
    Run(R"lua(
      T = Engine.Tweening
      V3 = Engine.Vector3
      function near(a, b, what) assert(math.abs(a - b) < 1e-3, (what or "") .. ": " .. a .. " ~= " .. b) end
    )lua");
    Frame();
  }
  // This body runs before the ScriptTest destructor, so the tweens, with the Lua functions they
  // call, go while the base fixture still stands.
  ~RegisterMotionTest() override { Engine::Tweening::Tweens::Reset(); }

  // Runs `frames` frames of 1/30 s.
  void Frames(int frames) {
    for (int i = 0; i < frames; ++i) Frame();
  }
};

// With two Yoyo loops x runs from 0 to 10 in the first second and back to 0 in the next, 2 s in
// all. The alpha tween beside it goes from 1 to 0 in 1 s.
TEST_F(RegisterMotionTest, GetterSetterTweensWithSettingsAndCallbacks) {
  Run(R"lua(
    x, events = 0, {}
    tween = T.Tweens.To(function() return x end, function(v) x = v end, 10, 1)
      :SetEase(T.Ease.Linear):SetLoops(2, T.LoopType.Yoyo):SetId("fade")
      :OnStepComplete(function() events[#events + 1] = "step" end)
      :OnComplete(function() events[#events + 1] = "complete" end)
    assert(tween.id == "fade" and T.Tweens.IsTweening("fade") == 1)
    color = Engine.Color.New(1, 1, 1, 1)
    T.Tweens.ToAlpha(function() return color end, function(c) color = c end, 0, 1):SetEase(T.Ease.Linear)
  )lua");
  // 15 frames are 0.5 s: x is 10 * 0.5 = 5 and alpha is 1 - 0.5 = 0.5.
  Frames(15);
  Run(R"lua(near(x, 5, "half way"); near(color.a, 0.5, "alpha"))lua");
  // 45 frames in all, 1.5 s: the second loop is half done, so x is 10 - 5 = 5 again.
  Frames(30);
  Run(R"lua(near(x, 5, "half way back"))lua");
  // 65 frames, about 2.17 s, lie past the end. Both loops add a "step" and the end adds
  // "complete", which makes three events with "complete" last.
  Frames(20);
  Run(R"lua(
    assert(x == 0 and not tween:IsActive())
    assert(#events == 3 and events[1] == "step" and events[3] == "complete")
  )lua");
}

// The move takes 1 s, the scale follows for 0.5 s, and the joined rotation runs beside the scale
// without adding time: 1 + 0.5 = 1.5 s. The callback sits between move and scale, at 1 s.
TEST_F(RegisterMotionTest, SequencesAndShortcutsOnTransforms) {
  Run(R"lua(
    go = Engine.GameObject.New("panel")
    t = go.transform
    order = {}
    seq = T.Tweens.Sequence()
      :Append(t:TweenLocalMoveX(4, 1):SetEase(T.Ease.Linear))
      :AppendCallback(function() order[#order + 1] = "moved" end)
      :Append(t:TweenScale(2, 0.5):SetEase(T.Ease.Linear))
      :Join(t:TweenLocalRotate(V3.New(0, 90, 0), 0.5))
    assert(seq:Duration() == 1.5 and seq.tweenType == T.TweenType.Sequence)
  )lua");
  // At 0.5 s the linear move stands at 4 * 0.5 = 2, and the callback is still half a second away.
  Frames(15);
  Run(R"lua(near(t.localPosition.x, 2, "x"); assert(#order == 0))lua");
  // 45 frames come to 1.5 s, the exact length of the sequence, so it has to finish without a frame
  // to spare.
  Frames(30);
  // The finished sequence does not take `late` in, so that tween plays on by itself. In the first
  // pcall TweenMoveX has already made its tween when Append raises; Tweens.Kill(t) then clears
  // what is left on `t`.
  Run(R"lua(
    near(t.localScale.y, 2, "scale"); assert(math.abs(t.localEulerAngles.y - 90) < 0.05)
    assert(order[1] == "moved", tostring(order[1])); assert(not seq:IsActive(), tostring(seq:Elapsed()))
    t:TweenMove(V3.New(0, 5, 0), 1)
    assert(T.Tweens.IsTweening(t) == 1 and t:TweenKill() == 1)
    late = t:TweenMoveY(1, 1)
    seq:Append(late)
    assert(late:IsPlaying(), "a finished sequence takes no more tweens")
    ok, message = pcall(function() t:TweenMoveX(1, 1):Append(nil) end)
    assert(not ok and message:find("only a sequence"), message)
    ok, message = pcall(function() t:TweenAnchorPos(Engine.Vector2.New(1, 1), 1) end)
    assert(not ok and message:find("not a rectangle"), message)
    T.Tweens.Kill(t)
    walker = Engine.GameObject.New("walker").transform
    walker:TweenPath({V3.New(4, 0, 0), V3.New(4, 4, 0)}, 1, T.PathType.Linear, T.PathMode.Full3D, 0.05):SetEase(T.Ease.Linear)
  )lua");
  // The path has two legs of 4 units from the origin, 8 in all, so half the time at a linear ease
  // ends at the corner (4, 0, 0).
  Frames(15);
  Run(R"lua(near(walker.position.x, 4, "half the path"); near(walker.position.y, 0, "corner"))lua");
}

// Destroying the target ends its tween without calling OnKill, so `killed` stays false. The ease
// and the 3 loops reach the virtual tween through `params`. InQuad at half time gives 0.5 * 0.5 =
// 0.25, hence 2.5 of 10.
TEST_F(RegisterMotionTest, DestroyedTargetsParamsVirtualTweensAndEaseFactory) {
  Run(R"lua(
    go = Engine.GameObject.New("doomed")
    killed = false
    go.transform:TweenMoveY(3, 1):OnKill(function() killed = true end)
    Engine.Object.Destroy(go)
    params = T.TweenParams.New():SetEase(T.Ease.Linear):SetLoops(3)
    values = {}
    virtual = T.VirtualTween.Float(0, 1, 1, function(v) values[#values + 1] = v end):SetAs(params)
    assert(virtual:Loops() == 3)
    near(T.VirtualTween.EasedValue(0, 10, 0.5, T.Ease.InQuad), 2.5, "eased")
    steps = T.EaseFactory.StopMotion(2, T.Ease.Linear)
    y = 0
    T.Tweens.To(function() return y end, function(v) y = v end, 1, 1):SetEase(steps)
    curve = 0
    T.Tweens.To(function() return curve end, function(v) curve = v end, 1, 1)
      :SetEase(function(elapsed, duration) return (elapsed / duration) ^ 3 end)
  )lua");
  // 12 frames are 0.4 s: the virtual tween is at 0.4, the function ease at 0.4 ^ 3 = 0.064, and
  // the stepped ease still holds 0.
  Frames(12);
  Run(R"lua(
    assert(not killed, "a destroyed target's tween goes quietly")
    near(values[#values], 0.4, "virtual"); assert(y == 0, "stop motion holds the first frame")
    near(curve, 0.4 ^ 3, "function ease")
  )lua");
  // 18 frames, 0.6 s: the stepped ease now holds 0.5, where a plain linear one would give 0.6.
  Frames(6);
  Run(R"lua(near(y, 0.5, "second frame"))lua");
  // The destroyed target must not leave an error in the console either.
  EXPECT_TRUE(console.Texts(Engine::LogType::Error).empty());
}

TEST_F(RegisterMotionTest, ScriptErrorsInCallbacksAreReportedAndTweensGoOn) {
  Run(R"lua(
    x = 0
    T.Tweens.To(function() return x end, function(v) x = v end, 1, 1):OnUpdate(function() error("boom") end)
    T.Tweens.To(function() return 0 end, function(v) error("bad setter") end, 1, 1)
  )lua");
  // Three frames are 0.1 s of tweens that last 1 s, so neither can have ended by itself; the count
  // of 1 below means that a script error cost one of the two its place.
  Frames(3);
  EXPECT_TRUE(console.Contains("boom"));
  EXPECT_TRUE(console.Contains("bad setter"));
  EXPECT_EQ(Engine::Tweening::Tweens::TotalActiveTweens(), 1);
}

// The Hermite value at time 1 is the middle of a segment 2 long: values give 4 / 2 = 2, tangents
// 0.125 * 2 * (1 - 2) = -0.25, together 1.75. Under Loop, time 3 wraps to 1. Keys count from 0, so
// GetKey(1) is the second one.
TEST_F(RegisterMotionTest, CurvesClipsAndTheClipPlayerWithEventsIntoScripts) {
  Run(R"lua(
    local curve = Engine.AnimationCurve.New({Engine.Keyframe.New(0, 0, 0, 1), Engine.Keyframe.New(2, 4, 2, 0)})
    near(curve:Evaluate(1), -0.25 + 1 + 1, "hermite")
    assert(curve.length == 2 and curve:GetKey(1).value == 4 and curve:GetKey(5) == nil)
    curve.postWrapMode = Engine.WrapMode.Loop
    near(curve:Evaluate(3), curve:Evaluate(1), "loop")

    hero = Engine.GameObject.New("hero")
    clip = Engine.AnimationClip.New("walk")
    clip:SetCurve("", "localPosition.x", Engine.AnimationCurve.Linear(0, 0, 1, 10))
    local step = Engine.AnimationEvent.New(); step.time = 0.5; step.functionName = "OnStep"; step.stringParameter = "left"
    clip:AddEvent(step)
    steps = {}
    local script = {onUpdate = function() end}
    function script:OnStep(event) steps[#steps + 1] = event.stringParameter end
    HarlGame.LuaBehaviour.Create(hero, script)
    animation = Engine.Animation.Create(hero)
    assert(Engine.Animation.Create(hero) == animation)
    animation:AddClip(clip)
    assert(animation:Play("walk") and animation:IsPlaying("walk"))
  )lua");
  // 16 frames, about 0.53 s, pass the event at 0.5 s and bring x to about 5.3.
  Frames(16);
  // Speed 0 keeps the state where it is put; Sample then writes the pose at 0.25 s, 10 * 0.25 =
  // 2.5, without a frame in between.
  Run(R"lua(
    assert(steps[1] == "left", "the event reached the script")
    assert(hero.transform.localPosition.x > 5)
    local state = animation:GetState("walk")
    state.speed = 0; state.time = 0.25; animation:Sample()
    near(hero.transform.localPosition.x, 2.5, "sampled")
  )lua");
}

// The JSON stands in [==[ ]==] because its nested arrays contain "]]", which would end a plain [[
// ]] string. The clip names in the states are looked up as keys of the table passed beside the
// JSON.
TEST_F(RegisterMotionTest, AnimatorFromItsSourceFormAndCurveEases) {
  Run(R"lua(
    local idle = Engine.AnimationClip.FromJson([==[{"format": "harl-clip", "version": 1, "name": "idle",
      "wrapMode": "Loop", "curves": [{"property": "localPosition.y", "keys": [[0, 0], [1, 0]]}]}]==])
    local run = Engine.AnimationClip.FromJson([==[{"format": "harl-clip", "version": 1, "name": "run",
      "wrapMode": "Loop", "curves": [{"property": "localPosition.y", "keys": [[0, 3], [1, 3]]}]}]==])
    controller = Engine.AnimatorController.FromJson([==[{"format": "harl-controller", "version": 1,
      "parameters": [{"name": "Go", "type": "Trigger"}],
      "layers": [{"states": [{"name": "Idle", "clip": "idle"}, {"name": "Run", "clip": "run"}],
                  "transitions": [{"from": "Idle", "to": "Run", "conditions": [{"parameter": "Go"}], "duration": 0}]}]}]==],
      {idle = idle, run = run})
    ok, message = pcall(Engine.AnimatorController.FromJson, '{"format": "harl-controller", "version": 1}', {})
    assert(not ok and message:find("layers"), message)
    model = Engine.GameObject.New("model")
    animator = Engine.Animator.Create(model)
    animator.runtimeAnimatorController = controller
    assert(animator:GetCurrentAnimatorStateInfo(0):IsName("Idle"))
    animator:SetTrigger("Go")

    x = 0
    local ease = Engine.AnimationCurve.EaseInOut(0, 0, 1, 1)
    T.Tweens.To(function() return x end, function(v) x = v end, 1, 1):SetEase(ease)
  )lua");
  // The trigger takes effect in these frames, and with a duration of 0 there is no blend: y is the
  // full 3 of the "run" clip.
  Frames(2);
  Run(R"lua(
    local info = animator:GetCurrentAnimatorStateInfo(0)
    assert(info:IsName("Run") and info.shortNameHash == Engine.Animator.StringToHash("Run"))
    near(model.transform.localPosition.y, 3, "run pose")
  )lua");
  // 15 frames in all since the tween began, 0.5 s, where the symmetric EaseInOut curve passes
  // through 0.5.
  Frames(13);
  Run(R"lua(near(x, 0.5, "the curve as an ease"))lua");
}

// "fly" is not in the skeleton, so SetAnimation returns false and leaves "wave" on track 0. The
// pattern writes `harl%-skeleton` because a bare `-` is a repetition sign in Lua patterns.
TEST_F(RegisterMotionTest, SkeletonGraphicPlaysTracksWithEvents) {
  Run(R"lua(
    local json = [==[{"format": "harl-skeleton", "version": 1,
      "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 10}],
      "slots": [{"name": "arm", "bone": "arm", "attachment": "arm"}],
      "attachments": {"arm": {"arm": {"width": 4, "height": 2}}},
      "animations": {"wave": {"bones": {"arm": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 0, "y": 10}]}},
                              "events": [{"time": 0.5, "name": "hi", "int": 7}]}}}]==]
    ok, message = pcall(Engine.Skeletal.SkeletonGraphic.Create, Engine.GameObject.New("bad"), "{}")
    assert(not ok and message:find("harl%-skeleton"), message)
    hero = Engine.Skeletal.SkeletonGraphic.Create(Engine.GameObject.New("hero"), json)
    heard = {}
    hero:OnEvent(function(track, name, int) heard[#heard + 1] = name .. int end)
    assert(hero:SetAnimation(0, "wave", true) and not hero:SetAnimation(0, "fly", true))
  )lua");
  // About 0.53 s: past the event at 0.5 s, with the arm raised to about 5.3. Its x of 10 comes
  // from the bone's own offset, since the animation moves only y.
  Frames(16);
  Run(R"lua(
    assert(heard[1] == "hi7" and hero:GetCurrentAnimation(0) == "wave")
    local arm = hero:GetBoneWorldPosition("arm")
    assert(arm.x == 10 and arm.y > 5, tostring(arm))
    assert(hero:GetBoneWorldPosition("leg") == nil)
  )lua");
}

}  // namespace
