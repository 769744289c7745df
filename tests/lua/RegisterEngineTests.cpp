/*
 * Exercises the engine types registered for Lua, mostly through a table of scripts that one test
 * runs in turn. That test first feeds input, then runs each chunk in the same Lua state, and at
 * the end checks from C++ what the chunks left behind. Scene objects and engine settings carry
 * over from one chunk to the next, so a new case must not disturb values that a later one expects.
 * Further tests cover stored settings, destroyed objects and the wording of errors, which need
 * their own folder, a frame step or a failing chunk.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/PersistentSettings.h"
#include "engine/Time.h"
#include "engine/input/Input.h"
#include "lua/ScriptFixture.h"

namespace {

// Each case is a chunk of its own: its locals vanish when it ends, but objects it created and
// settings it changed remain for the cases after it. Both pointers refer to string literals, so
// nothing has to own or free them.
struct ScriptCase {
  // This is a label for the failure trace and is not looked up in Lua, which is why one entry can
  // cover two types or carry a plain description.
  const char* type;
  const char* code;  // asserts what the type offers
};

// Each engine type through every kind of member it registers.
const ScriptCase kEngineCases[] = {
    {"Engine.GameObject", R"lua(
      local go = Engine.GameObject.New("hero")
      assert(Engine.GameObject.New().name == "GameObject")
      assert(go.name == "hero"); go.name = "villain"; assert(go.name == "villain")
      assert(go.activeSelf and go.activeInHierarchy)
      go:SetActive(false); assert(not go.activeSelf)
      go.layer = 5; assert(go.layer == 5)
      assert(go.transform.gameObject == go, "one userdata per object")
      go:SetActive(true)
      assert(Engine.GameObject.Find("villain") == go and Engine.GameObject.Find("nobody") == nil)
      go:SetActive(false)
      assert(Engine.GameObject.Find("villain") == nil and Engine.GameObject.FindIncludingInactive("villain") == go)
      assert(not go:IsNull() and tostring(go) == "villain (Engine.GameObject)")
    )lua"},
    {"Engine.Transform", R"lua(
      local root, child = Engine.GameObject.New("root").transform, Engine.GameObject.New("child").transform
      child.parent = root
      assert(child.parent == root and root.childCount == 1 and root:GetChild(0) == child and root:GetChild(1) == nil)
      assert(root:Find("child") == child and child:IsChildOf(root) and child.root == root)
      root.localPosition = Engine.Vector3.New(1, 2, 3)
      child.localPosition = Engine.Vector3.New(1, 0, 0)
      assert(child.position == Engine.Vector3.New(2, 2, 3))
      child.position = Engine.Vector3.zero
      assert(child.localPosition == Engine.Vector3.New(-1, -2, -3))
      local copy = child.localPosition; copy.x = 100
      assert(child.localPosition.x == -1, "vectors are copies")
      child:SetParent(nil); assert(child.parent == nil and root.childCount == 0)
      child:SetParent(root, false); assert(child:GetSiblingIndex() == 0)
      root.eulerAngles = Engine.Vector3.New(0, 90, 0)
      assert(Engine.Vector3.Distance(root.forward, Engine.Vector3.right) < 1e-5)
      root.localRotation = Engine.Quaternion.identity
      root:LookAt(root.position + Engine.Vector3.right)
      assert(Engine.Vector3.Distance(root.forward, Engine.Vector3.right) < 1e-5)
      root:Translate(Engine.Vector3.one); assert(root.position == Engine.Vector3.New(2, 3, 4))
      assert(root.lossyScale == Engine.Vector3.one and root.localScale == Engine.Vector3.one)
    )lua"},
    {"Engine.Behaviour", R"lua(
      local coroutines = HarlGame.Core.LuaCoroutine.instance
      assert(coroutines.enabled and coroutines.isActiveAndEnabled)
      coroutines.enabled = false; assert(not coroutines.isActiveAndEnabled)
      assert(coroutines.gameObject.name == "_HarlGame.Core.LuaCoroutine")
      assert(coroutines.transform == coroutines.gameObject.transform)
    )lua"},
    {"Engine.Time", R"lua(
      assert(Engine.Time.frameCount == 0 and Engine.Time.time == 0 and Engine.Time.deltaTime == 0)
      Engine.Time.timeScale = 0.5; assert(Engine.Time.timeScale == 0.5)
      Engine.Time.timeScale = -1; assert(Engine.Time.timeScale == 0)
      assert(type(Engine.Time.realtimeSinceStartup) == "number")
    )lua"},
    {"Engine.Screen", R"lua(
      Engine.Screen.sleepTimeout = Engine.Screen.NeverSleep
      assert(Engine.Screen.sleepTimeout == -1 and Engine.Screen.SystemSetting == -2)
      Engine.Screen.SetResolution(640, 480)
      assert(Engine.Screen.width == 640 and Engine.Screen.height == 480 and Engine.Screen.dpi > 0)
    )lua"},
    {"Engine.Application", R"lua(
      assert(Engine.Application.platform == Engine.RuntimePlatform.LinuxPlayer)
      assert(not Engine.Application.isEditor and not Engine.Application.isMobilePlatform and Engine.Application.isPlaying)
      assert(Engine.Application.internetReachability == Engine.NetworkReachability.ReachableViaLocalAreaNetwork)
      assert(type(Engine.Application.dataPath) == "string" and type(Engine.Application.version) == "string")
      Engine.Application.targetFrameRate = 30; assert(Engine.Application.targetFrameRate == 30)
      Engine.Application.OpenURL("https://example.org/")
      Engine.Application.Quit()
    )lua"},
    {"Engine.Input", R"lua(
      assert(Engine.Input.touchCount == 1 and not Engine.Input.touchSupported)
      local touch = Engine.Input.GetTouch(0)
      assert(touch.fingerId == 3 and touch.phase == Engine.TouchPhase.Moved and touch.position == Engine.Vector2.New(5, 6))
      assert(Engine.Input.mousePosition == Engine.Vector2.New(10, 20))
      assert(Engine.Input.GetMouseButton(0) and Engine.Input.GetMouseButtonDown(0) and not Engine.Input.GetMouseButtonUp(0))
      assert(Engine.Input.GetAxis("Mouse ScrollWheel") == 2 and Engine.Input.mouseScrollDelta.y == 2)
      assert(Engine.KeyCode.Escape == 27 and Engine.KeyCode.A == 97 and Engine.KeyCode.None == 0)
      assert(Engine.Input.GetKey(Engine.KeyCode.Escape) and Engine.Input.GetKeyDown(Engine.KeyCode.Escape))
      assert(not Engine.Input.GetKeyUp(Engine.KeyCode.Escape) and not Engine.Input.GetKey(Engine.KeyCode.A))
      assert(Engine.Input.anyKey and Engine.Input.anyKeyDown and Engine.Input.inputString == "x")
    )lua"},
    {"Engine.Vector3", R"lua(
      local V = Engine.Vector3
      local a, b = V.New(1, 2, 3), V.New(4, 5, 6)
      assert(a.x == 1 and a.y == 2 and a.z == 3); a.z = 7; assert(a.z == 7); a.z = 3
      assert(a + b == V.New(5, 7, 9) and b - a == V.New(3, 3, 3) and -a == V.New(-1, -2, -3))
      assert(a * 2 == V.New(2, 4, 6) and 2 * a == a * 2 and b / 2 == V.New(2, 2.5, 3))
      assert(V.Dot(a, b) == 32 and V.Cross(V.right, V.up) == V.forward and V.New() == V.zero)
      assert(V.New(3, 4, 0).magnitude == 5 and V.New(3, 4, 0).sqrMagnitude == 25)
      assert(V.New(0, 0, 2).normalized == V.forward and V.zero.normalized == V.zero)
      assert(V.Lerp(V.zero, V.one, 2) == V.one and V.LerpUnclamped(V.zero, V.one, 2) == V.New(2, 2, 2))
      assert(math.abs(V.Angle(V.right, V.up) - 90) < 1e-4 and V.Distance(V.zero, V.New(0, 3, 4)) == 5)
      assert(V.Max(a, V.New(2, 0, 9)) == V.New(2, 2, 9) and V.Scale(a, b) == V.New(4, 10, 18))
      assert(tostring(a) == "(1, 2, 3)" and a ~= b and a ~= Engine.Color.white)
      assert(V.__add == nil, "operators live on the objects")
    )lua"},
    {"Engine.Vector2 and Engine.Vector4", R"lua(
      assert(Engine.Vector2.New(1, 2) + Engine.Vector2.one == Engine.Vector2.New(2, 3))
      assert(Engine.Vector2.up.y == 1 and tostring(Engine.Vector2.left) == "(-1, 0)")
      local v = Engine.Vector4.New(1, 2, 3, 4)
      assert(v.w == 4 and v * 2 == Engine.Vector4.New(2, 4, 6, 8) and Engine.Vector4.Dot(v, v) == 30)
    )lua"},
    {"Engine.Quaternion", R"lua(
      local Q, V = Engine.Quaternion, Engine.Vector3
      assert(Q.New() == Q.identity and Q.identity.w == 1)
      local turn, tilt = Q.Euler(0, 90, 0), Q.Euler(0, 30, 0)
      assert(V.Distance(turn * V.forward, V.right) < 1e-5)
      assert(V.Distance(Q.AngleAxis(90, V.up) * V.forward, V.right) < 1e-5)
      assert(V.Distance(Q.LookRotation(V.right) * V.forward, V.right) < 1e-5)
      assert(math.abs(Q.Angle(Q.identity, turn) - 90) < 1e-3)
      assert(V.Distance((turn * Q.Inverse(turn)).eulerAngles, V.zero) < 1e-4)
      assert(math.abs(tilt.eulerAngles.y - 30) < 1e-3)
      local q = Q.New(0, 0, 0, 1); q.w = 2; assert(q.normalized == Q.identity)
    )lua"},
    {"Engine.Color", R"lua(
      local C = Engine.Color
      assert(C.New(1, 0, 0) == C.New(1, 0, 0, 1) and C.New().a == 1 and C.clear.a == 0)
      assert(C.white * 0.5 == C.New(0.5, 0.5, 0.5, 0.5) and C.black + C.white == C.New(1, 1, 1, 2))
      assert(C.Lerp(C.black, C.white, 0.5).r == 0.5 and tostring(C.white) == "RGBA(1, 1, 1, 1)")
    )lua"},
    {"the wait objects", R"lua(
      assert(Engine.WaitForSeconds.New(1.5).seconds == 1.5)
      assert(Engine.WaitForEndOfFrame.New() ~= nil)
    )lua"},
};

class RegisterEngineTest : public LuaTest::ScriptTest {};

// Input is fed before the loop because the chunks have no way to press a key or move the mouse
// themselves. The loop must not advance a frame: the Time case expects a frame count of 0, and the
// Input case expects presses that are still new.
TEST_F(RegisterEngineTest, ScriptsReachEveryKindOfMemberOfEachType) {
  // The Input case reads this touch back as finger 3 at (5, 6) in the Moved phase, and expects
  // touchCount to be 1 even though touchSupported is false.
  Engine::InputFeed::SetTouches({Engine::Touch{3, {5.0f, 6.0f}, {1.0f, 0.0f}, Engine::TouchPhase::Moved}});
  Engine::InputFeed::SetMousePosition({10.0f, 20.0f});
  Engine::InputFeed::SetMouseButton(0, true);
  // The same scroll is expected in two places, as the "Mouse ScrollWheel" axis and as
  // mouseScrollDelta.y, both 2.
  Engine::InputFeed::AddScroll(2.0f);
  // One press has to show as held and as just pressed, but not as released; it also sets anyKey
  // and anyKeyDown.
  Engine::InputFeed::SetKey(Engine::KeyCode::Escape, true);
  Engine::InputFeed::AddText("x");
  // This makes everything fed above the state of the current frame, so it has to follow the feeds.
  // Another call before the Input case would end the "just pressed" answers, since they hold for
  // one frame.
  Engine::Input::BeginFrame();
  // Some expected values hide a rule. In the Transform case a root at (1, 2, 3) puts a child at
  // local (1, 0, 0) in the world at (2, 2, 3), and moving that child to the world origin gives
  // local (-1, -2, -3). Translate(one) later takes the root, by then turned to face right, to (2,
  // 3, 4); movement along its own axes would give (2, 3, 2), so the step follows the world axes.
  // Color sums are not clamped: black plus white has alpha 2.
  for (const ScriptCase& test : kEngineCases) {
    SCOPED_TRACE(test.type);
    // A failed assert surfaces as a C++ exception. Catching it here ends just that chunk, and the
    // remaining types are still tested.
    EXPECT_NO_THROW(Run(test.code));
  }
  // The Time case last assigned -1, which is clamped to 0, so the engine itself must now hold 0
  // and not 0.5 or -1.
  EXPECT_EQ(Engine::Time::timeScale(), 0.0f);
  // OpenURL is checked through a list of requested addresses, so the last entry must be the one
  // the script passed.
  EXPECT_EQ(Engine::Application::OpenedUrls().back(), "https://example.org/");
  // Quit raises a request and does not stop the process, which is why the cases after the
  // Application one could still run.
  EXPECT_TRUE(Engine::Application::IsQuitRequested());
}

// A missing key gives the caller's default, or 0 for GetInt without one; a stored value wins over
// both. So "level" reads 0, then 7 with a default, and 3 once it is set.
TEST_F(RegisterEngineTest, PersistentSettingsKeepValuesWithTheirDefaults) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("harl-settings-" + std::to_string(::getpid()));
  // The path is set before the script touches the settings, so what Save writes goes to the
  // temporary folder.
  Engine::Application::SetPersistentDataPath(folder.string());
  Run(R"lua(
    local S = Engine.PersistentSettings
    S.DeleteAll()
    assert(S.GetInt("level") == 0 and S.GetInt("level", 7) == 7 and S.GetString("who", "me") == "me")
    S.SetInt("level", 3); S.SetFloat("volume", 0.5); S.SetString("who", "you"); S.Save()
    assert(S.HasKey("level") and S.GetInt("level") == 3 and S.GetFloat("volume") == 0.5 and S.GetString("who") == "you")
    S.DeleteKey("level"); assert(not S.HasKey("level"))
  )lua");
  // Reading from C++ shows that scripts and engine share one store.
  EXPECT_EQ(Engine::PersistentSettings::GetString("who"), "you");
  // The store is closed before its folder is deleted, so it is no longer in use when the files go.
  Engine::PersistentSettings::Close();
  std::filesystem::remove_all(folder);
}

TEST_F(RegisterEngineTest, DestroyedObjectsAreNullAndRefuseTheirMembers) {
  // hero is a global on purpose: the later chunks need the same reference after the object is
  // gone.
  Run(R"lua(
    hero = Engine.GameObject.New("hero")
    Engine.GameObject.Destroy(hero)
    assert(not hero:IsNull(), "destruction waits for the end of the frame")
  )lua");
  // Destroy just marks the object; ending the frame carries it out.
  Frame();
  // The Lua value outlives the engine object. IsNull and tostring must keep working on it, so that
  // a script can test a stale reference without an error.
  EXPECT_TRUE(Run<bool>("return hero:IsNull() and tostring(hero) == 'null'"));
  // Other members raise an error that names the type, instead of returning nil and letting the
  // script fail somewhere else.
  EXPECT_NE(ErrorOf("return hero.transform").find("Engine.GameObject"), std::string::npos);
}

TEST_F(RegisterEngineTest, MemberErrorsNameTheFunctionAndTheArgument) {
  EXPECT_NE(ErrorOf("Engine.Vector3.New(1, 'x', 3)").find("'New'"), std::string::npos);
  // The object before the colon is not counted, so the first value in the parentheses is argument
  // #1. The number 1 is refused as a bool; there is no conversion by truth value.
  EXPECT_NE(ErrorOf("Engine.GameObject.New():SetActive(1)").find("bad argument #1 to 'SetActive'"),
            std::string::npos);
  // Assigning to a property without a setter must raise an error, not quietly store a value in the
  // type's table.
  EXPECT_NE(ErrorOf("Engine.Time.frameCount = 3").find("read-only"), std::string::npos);
}

}  // namespace
