// The engine layer as the scripts see it, under the root table "Engine". Bases come first (the binding
// copies their members into the derived classes). Value types (vectors, quaternion, colour, touch, the
// wait objects) are copies: `t.localPosition.x = 1` changes a copy, `t.localPosition = v` the transform.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "binding/Class.h"
#include "engine/Application.h"
#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/PersistentSettings.h"
#include "engine/Routine.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/input/Input.h"
#include "lua/CoroutineConfig.h"
#include "lua/LuaRoutine.h"
#include "lua/RegistrationSupport.h"
#include "lua/ScriptRegistrations.h"

namespace HarlGame {

namespace {

using Binding::Class;
using Engine::Transform;

// Passes all four floats to every format. That is well defined, as printf ignores arguments beyond
// those the format uses, so "(%g, %g)" simply leaves c and d out. The format must be a
// null-terminated literal, because only data() is handed on and not the view's length.
std::string Text(std::string_view format, float a, float b, float c = 0.0f, float d = 0.0f) {
  // Ample for the formats used here: %g writes at most 12 characters for a float, as in
  // -1.23457e-38, so the longest text, the RGBA one, needs 4 * 12 + 12 = 60.
  char buffer[128];
  const int length = std::snprintf(buffer, sizeof buffer, format.data(), a, b, c, d);
  // snprintf returns the length the full text would have had, or a negative number on failure. The
  // clamp turns -1 into an empty string and 200 into 127, the most the buffer holds beside the
  // terminator.
  return std::string(buffer, static_cast<std::size_t>(std::clamp(length, 0, int(sizeof buffer) - 1)));
}

// A vector of length below 1e-5 has no direction: normalising it gives zero.
template <class V>
V Normalized(const V& v) {
  // The length is tested before dividing, since a zero vector would otherwise give NaN components.
  // For example (3, 4) has length 5 and gives (0.6, 0.8).
  const float length = glm::length(v);
  return length < 1e-5f ? V(0.0f) : v / length;
}

// Degrees between two directions.
template <class V>
float AngleBetween(const V& from, const V& to) {
  // Uses dot(a, b) = |a| |b| cos(angle), so the inputs need not be unit length. For (1, 0) and (0,
  // 2) the dot product is 0 and the lengths multiply to 2, which gives acos(0), 90 degrees.
  const float lengths = glm::length(from) * glm::length(to);
  // With a zero vector there is no angle, and the division would be 0 / 0; such a pair counts as 0
  // degrees apart.
  if (lengths < 1e-15f) return 0.0f;
  // Rounding can push the ratio for parallel vectors slightly past 1, where acos returns NaN,
  // hence the clamp.
  return glm::degrees(std::acos(std::clamp(glm::dot(from, to) / lengths, -1.0f, 1.0f)));
}

// Builds three perpendicular unit axes and turns them into a quaternion: z along forward, x = up
// cross z, y = z cross x. With forward (0, 0, 1) and up (0, 1, 0) this gives x = (1, 0, 0) and y =
// (0, 1, 0), the identity. The operand order matters: swapping either cross product would mirror
// the basis, which no rotation can represent.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
  // The dot product is the squared length, so the limit is a length of 1e-6. Without a usable
  // direction the result is the identity; glm's constructor takes w first.
  if (glm::dot(forward, forward) < 1e-12f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  const glm::vec3 z = glm::normalize(forward);
  glm::vec3 x = glm::cross(up, z);
  // The cross product vanishes when up is parallel to forward, and normalising it would give NaN.
  // Looking straight up, with forward and up both (0, 1, 0), x falls back to (1, 0, 0) and y
  // becomes (0, 0, -1).
  if (glm::dot(x, x) < 1e-12f) x = glm::vec3(1.0f, 0.0f, 0.0f);
  // Needed even for unit inputs: the product's length is the sine of the angle between up and z,
  // so it is below 1 unless the two are perpendicular.
  x = glm::normalize(x);
  return glm::quat_cast(glm::mat3(x, glm::cross(z, x), z));  // +z forward, as Transform::LookAt
}

// Registers every class that this file uses as a base, each before its derived classes: Object,
// then Component, then Behaviour, with GameObject and Transform after their own bases. A member
// added to a base must be in its chain here, not added after the derived classes have copied it.
void RegisterSceneGraph(Binding::LuaState& lua) {
  // StartCoroutine captures this pointer, so a routine is started on the state used for
  // registration even when the script calls it from inside another coroutine. The pointer must
  // stay valid as long as the class can be used.
  lua_State* L = lua.Raw();

  Class<Engine::Object>(lua, "Engine.Object")
      .Property("name", &Engine::Object::GetName, &Engine::Object::SetName)
      .StaticMethod("Destroy", &Engine::Object::Destroy);

  Class<Engine::Component>(lua, "Engine.Component")
      .Base<Engine::Object>()
      .Property("gameObject", &Engine::Component::GetGameObject)
      .Property("transform", &Engine::Component::GetTransform);

  // StartCoroutine passes the behaviour as the routine's owner, and StopAllCoroutines uses the
  // same pointer to select what it stops. StopCoroutine ignores the behaviour it is called on: the
  // handle alone decides, so it can be called through a behaviour other than the one that started
  // the routine.
  Class<Engine::Behaviour>(lua, "Engine.Behaviour")
      .Base<Engine::Component>()
      .Property("enabled", &Engine::Behaviour::IsEnabled, &Engine::Behaviour::SetEnabled)
      .Property("isActiveAndEnabled", &Engine::Behaviour::IsActiveAndEnabled)
      .Method("StartCoroutine",
              [L](Engine::Behaviour& self, Binding::LuaFunction routine) {
                return LuaRoutine::Start(L, std::move(routine), &self);
              })
      .Method("StopCoroutine", [](Engine::Behaviour&,
                                  const Engine::RoutineHandle& routine) { Engine::Routines::Stop(routine); })
      .Method("StopAllCoroutines", [](Engine::Behaviour& self) { Engine::Routines::StopAllOf(&self); });

  Class<Engine::RoutineHandle>(lua, "Engine.RoutineHandle")
      .Method("IsDone", &Engine::RoutineHandle::IsDone)
      .Method("Stop", &Engine::RoutineHandle::Stop);

  // New comes with and without a name. The string is taken by value so that it can be moved into
  // Create.
  Class<Engine::GameObject>(lua, "Engine.GameObject")
      .Base<Engine::Object>()
      .StaticMethod("New", [] { return Engine::GameObject::Create(); })
      .StaticMethod("New", [](std::string name) { return Engine::GameObject::Create(std::move(name)); })
      .StaticMethod("Find", &Engine::GameObject::Find)
      .StaticMethod("FindIncludingInactive", &Engine::GameObject::FindIncludingInactive)
      .Property("transform", [](Engine::GameObject& self) { return self.GetTransform(); })
      .Property("activeSelf", &Engine::GameObject::ActiveSelf)
      .Property("activeInHierarchy", &Engine::GameObject::ActiveInHierarchy)
      .Method("SetActive", &Engine::GameObject::SetActive)
      .Property("layer", &Engine::GameObject::GetLayer, &Engine::GameObject::SetLayer);

  // A pointer to a member function carries no default arguments, so SetParent and LookAt are bound
  // twice: a lambda for the short call, which leaves the rest to the C++ defaults, and the member
  // itself for the full one. Assigning the parent property does the same as the short SetParent.
  Class<Transform>(lua, "Engine.Transform")
      .Base<Engine::Component>()
      .Property("parent", &Transform::GetParent,
                [](Transform& self, Transform* parent) { self.SetParent(parent); })
      .Method("SetParent", [](Transform& self, Transform* parent) { self.SetParent(parent); })
      .Method("SetParent", &Transform::SetParent)
      .Property("root", &Transform::GetRoot)
      .Method("IsChildOf", &Transform::IsChildOf)
      .Property("childCount", &Transform::ChildCount)
      .Method("GetChild", &Transform::GetChild)
      .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
      .Method("SetSiblingIndex", &Transform::SetSiblingIndex)
      .Method("Find", &Transform::Find)
      .Field("localPosition", &Transform::localPosition)
      .Field("localRotation", &Transform::localRotation)
      .Field("localScale", &Transform::localScale)
      .Property("position", &Transform::GetPosition, &Transform::SetPosition)
      .Property("rotation", &Transform::GetRotation, &Transform::SetRotation)
      .Property("lossyScale", &Transform::GetLossyScale)
      .Property("eulerAngles", &Transform::GetEulerAngles, &Transform::SetEulerAngles)
      .Property("localEulerAngles", &Transform::GetLocalEulerAngles, &Transform::SetLocalEulerAngles)
      .Property("forward", &Transform::Forward)
      .Property("right", &Transform::Right)
      .Property("up", &Transform::Up)
      .Method("TransformPoint", &Transform::TransformPoint)
      .Method("InverseTransformPoint", &Transform::InverseTransformPoint)
      .Method("TransformDirection", &Transform::TransformDirection)
      .Method("LookAt", [](Transform& self, const glm::vec3& target) { self.LookAt(target); })
      .Method("LookAt", &Transform::LookAt)
      .Method("Translate", &Transform::Translate)
      .Method("Rotate", &Transform::Rotate);
}

// The button, axis and key queries are plain static functions, while properties such as touchCount
// and anyKey are functions too but run on each read, without parentheses in the script.
void RegisterInput(Binding::LuaState& lua) {
  Binding::Enum<Engine::TouchPhase>(lua, "Engine.TouchPhase")
      .Value("Began", Engine::TouchPhase::Began)
      .Value("Moved", Engine::TouchPhase::Moved)
      .Value("Stationary", Engine::TouchPhase::Stationary)
      .Value("Ended", Engine::TouchPhase::Ended)
      .Value("Canceled", Engine::TouchPhase::Canceled);

  Class<Engine::Touch>(lua, "Engine.Touch")
      .Field("fingerId", &Engine::Touch::fingerId)
      .Field("position", &Engine::Touch::position)
      .Field("deltaPosition", &Engine::Touch::deltaPosition)
      .Field("phase", &Engine::Touch::phase);

  Class<Engine::Input>(lua, "Engine.Input")
      .StaticProperty("touchCount", &Engine::Input::touchCount)
      .StaticMethod("GetTouch", &Engine::Input::GetTouch)
      .StaticProperty("touchSupported", &Engine::Input::touchSupported)
      .StaticProperty("mousePosition", &Engine::Input::mousePosition)
      .StaticMethod("GetMouseButton", &Engine::Input::GetMouseButton)
      .StaticMethod("GetMouseButtonDown", &Engine::Input::GetMouseButtonDown)
      .StaticMethod("GetMouseButtonUp", &Engine::Input::GetMouseButtonUp)
      .StaticMethod("GetAxis", &Engine::Input::GetAxis)
      .StaticProperty("mouseScrollDelta", &Engine::Input::mouseScrollDelta)
      .StaticMethod("GetKey", &Engine::Input::GetKey)
      .StaticMethod("GetKeyDown", &Engine::Input::GetKeyDown)
      .StaticMethod("GetKeyUp", &Engine::Input::GetKeyUp)
      .StaticProperty("anyKey", &Engine::Input::anyKey)
      .StaticProperty("anyKeyDown", &Engine::Input::anyKeyDown)
      .StaticProperty("inputString", &Engine::Input::inputString);

  // Kept in a variable because its values come from a table walked at run time. A key added to
  // KeyCodeNames() reaches the scripts without a change here; None is bound by hand ahead of the
  // loop.
  Binding::Enum<Engine::KeyCode> keyCode(lua, "Engine.KeyCode");
  keyCode.Value("None", Engine::KeyCode::None);
  for (const Engine::KeyCodeName& key : Engine::KeyCodeNames()) keyCode.Value(key.name, key.key);
}

// Only timeScale and maximumDeltaTime are given setters. realtimeSinceStartup is bound to the
// double version of the clock, because a float gets coarse as it grows: at 262144 seconds, about
// three days, neighbouring floats are 1/32 second apart, longer than a frame at 60 per second.
void RegisterTime(Binding::LuaState& lua) {
  using Engine::Time;
  Class<Time>(lua, "Engine.Time")
      .StaticProperty("time", &Time::time)
      .StaticProperty("deltaTime", &Time::deltaTime)
      .StaticProperty("unscaledTime", &Time::unscaledTime)
      .StaticProperty("unscaledDeltaTime", &Time::unscaledDeltaTime)
      .StaticProperty("realtimeSinceStartup", &Time::realtimeSinceStartupAsDouble)
      .StaticProperty("frameCount", &Time::frameCount)
      .StaticProperty("timeScale", &Time::timeScale, &Time::SetTimeScale)
      .StaticProperty("maximumDeltaTime", &Time::maximumDeltaTime, &Time::SetMaximumDeltaTime);
}

// NeverSleep and SystemSetting are constants for use with sleepTimeout, wrapped in lambdas because
// a static property is given a getter function.
void RegisterScreen(Binding::LuaState& lua) {
  using Engine::Screen;
  Class<Screen>(lua, "Engine.Screen")
      .StaticProperty("NeverSleep", [] { return Screen::NeverSleep; })
      .StaticProperty("SystemSetting", [] { return Screen::SystemSetting; })
      .StaticProperty("sleepTimeout", &Screen::sleepTimeout, &Screen::SetSleepTimeout)
      .StaticProperty("width", &Screen::width)
      .StaticProperty("height", &Screen::height)
      .StaticProperty("dpi", &Screen::dpi)
      .StaticMethod("SetResolution", &Screen::SetResolution);
}

// The enum values are listed by hand, so a new enumerator of either type has no name in Lua until
// it is added here. Of the application's properties only targetFrameRate has a setter.
void RegisterApplication(Binding::LuaState& lua) {
  using Engine::RuntimePlatform;
  Binding::Enum<RuntimePlatform>(lua, "Engine.RuntimePlatform")
      .Value("Android", RuntimePlatform::Android)
      .Value("IPhonePlayer", RuntimePlatform::IPhonePlayer)
      .Value("WindowsPlayer", RuntimePlatform::WindowsPlayer)
      .Value("OSXPlayer", RuntimePlatform::OSXPlayer)
      .Value("WebGLPlayer", RuntimePlatform::WebGLPlayer)
      .Value("LinuxPlayer", RuntimePlatform::LinuxPlayer)
      .Value("WindowsEditor", RuntimePlatform::WindowsEditor)
      .Value("OSXEditor", RuntimePlatform::OSXEditor)
      .Value("LinuxEditor", RuntimePlatform::LinuxEditor);

  using Engine::NetworkReachability;
  Binding::Enum<NetworkReachability>(lua, "Engine.NetworkReachability")
      .Value("NotReachable", NetworkReachability::NotReachable)
      .Value("ReachableViaCarrierDataNetwork", NetworkReachability::ReachableViaCarrierDataNetwork)
      .Value("ReachableViaLocalAreaNetwork", NetworkReachability::ReachableViaLocalAreaNetwork);

  using Engine::Application;
  Class<Application>(lua, "Engine.Application")
      .StaticProperty("platform", &Application::platform)
      .StaticProperty("isEditor", &Application::isEditor)
      .StaticProperty("isMobilePlatform", &Application::isMobilePlatform)
      .StaticProperty("isPlaying", &Application::isPlaying)
      .StaticProperty("dataPath", &Application::dataPath)
      .StaticProperty("persistentDataPath", &Application::persistentDataPath)
      .StaticProperty("streamingAssetsPath", &Application::streamingAssetsPath)
      .StaticProperty("internetReachability", &Application::internetReachability)
      .StaticProperty("version", &Application::version)
      .StaticProperty("identifier", &Application::identifier)
      .StaticProperty("targetFrameRate", &Application::targetFrameRate, &Application::SetTargetFrameRate)
      .StaticMethod("Quit", &Application::Quit)
      .StaticMethod("OpenURL", &Application::OpenURL);
}

// Each getter has two forms: with the key alone, where the C++ default supplies the fallback, and
// the full function, where the script passes it. The short forms need lambdas since a function
// pointer drops default arguments.
void RegisterPersistentSettings(Binding::LuaState& lua) {
  using Engine::PersistentSettings;
  Class<PersistentSettings>(lua, "Engine.PersistentSettings")
      .StaticMethod("GetString", [](std::string_view key) { return PersistentSettings::GetString(key); })
      .StaticMethod("GetString", &PersistentSettings::GetString)
      .StaticMethod("SetString", &PersistentSettings::SetString)
      .StaticMethod("GetInt", [](std::string_view key) { return PersistentSettings::GetInt(key); })
      .StaticMethod("GetInt", &PersistentSettings::GetInt)
      .StaticMethod("SetInt", &PersistentSettings::SetInt)
      .StaticMethod("GetFloat", [](std::string_view key) { return PersistentSettings::GetFloat(key); })
      .StaticMethod("GetFloat", &PersistentSettings::GetFloat)
      .StaticMethod("SetFloat", &PersistentSettings::SetFloat)
      .StaticMethod("HasKey", &PersistentSettings::HasKey)
      .StaticMethod("DeleteKey", &PersistentSettings::DeleteKey)
      .StaticMethod("DeleteAll", &PersistentSettings::DeleteAll)
      .StaticMethod("Save", &PersistentSettings::Save);
}

// Engine.Vector2, Engine.Vector3, Engine.Vector4.
template <class V>
void RegisterVector(Binding::LuaState& lua, std::string_view name) {
  // The component count steers what follows at compile time. These have to be `if constexpr`: a
  // plain `if` would still compile &V::z for a two-component vector, which has no such member.
  constexpr int kLength = V::length();
  Class<V> type(lua, name);
  if constexpr (kLength == 2) {
    type.StaticMethod("New", [](float x, float y) { return V(x, y); });
  } else if constexpr (kLength == 3) {
    type.StaticMethod("New", [](float x, float y, float z) { return V(x, y, z); });
  } else {
    type.StaticMethod("New", [](float x, float y, float z, float w) { return V(x, y, z, w); });
  }
  // Besides the full component count, New accepts no arguments at all and then gives zero. The
  // zero is written out, as glm's own default constructor may leave the components unset.
  type.StaticMethod("New", [] { return V(0.0f); });
  type.Field("x", &V::x).Field("y", &V::y);
  if constexpr (kLength >= 3) type.Field("z", &V::z);
  if constexpr (kLength == 4) type.Field("w", &V::w);

  type.StaticProperty("zero", [] { return V(0.0f); }).StaticProperty("one", [] { return V(1.0f); });
  if constexpr (kLength <= 3) {
    // Makes a vector with one component set, so the same code serves two and three components: up
    // is axis(1, 1.0f), which is (0, 1) or (0, 1, 0). Vector4 gets none of these directions.
    const auto axis = [](int index, float value) {
      V v(0.0f);
      v[index] = value;
      return v;
    };
    type.StaticProperty("up", [axis] { return axis(1, 1.0f); })
        .StaticProperty("down", [axis] { return axis(1, -1.0f); })
        .StaticProperty("right", [axis] { return axis(0, 1.0f); })
        .StaticProperty("left", [axis] { return axis(0, -1.0f); });
  }
  if constexpr (kLength == 3) {
    // Forward is +z, the same convention as LookRotation above, so that a rotation made from it
    // turns this vector onto the given direction.
    type.StaticProperty("forward", [] { return V(0.0f, 0.0f, 1.0f); })
        .StaticProperty("back", [] { return V(0.0f, 0.0f, -1.0f); })
        .StaticMethod("Cross", [](const V& a, const V& b) { return glm::cross(a, b); });
  }
  if constexpr (kLength <= 3) type.StaticMethod("Angle", &AngleBetween<V>);

  // Lerp limits t to 0..1 and LerpUnclamped does not: between 0 and 10, a t of 1.5 gives 10 with
  // the first and 15 with the second. Scale, Min and Max work component by component. __mul is
  // registered for both operand orders, because Lua calls the same metamethod for v * 2 and 2 * v.
  type.Property("magnitude", [](const V& self) { return glm::length(self); })
      .Property("sqrMagnitude", [](const V& self) { return glm::dot(self, self); })
      .Property("normalized", [](const V& self) { return Normalized(self); })
      .StaticMethod("Normalize", &Normalized<V>)
      .StaticMethod("Dot", [](const V& a, const V& b) { return glm::dot(a, b); })
      .StaticMethod("Distance", [](const V& a, const V& b) { return glm::distance(a, b); })
      .StaticMethod("Lerp",
                    [](const V& a, const V& b, float t) { return glm::mix(a, b, std::clamp(t, 0.0f, 1.0f)); })
      .StaticMethod("LerpUnclamped", [](const V& a, const V& b, float t) { return glm::mix(a, b, t); })
      .StaticMethod("Scale", [](const V& a, const V& b) { return a * b; })
      .StaticMethod("Min", [](const V& a, const V& b) { return glm::min(a, b); })
      .StaticMethod("Max", [](const V& a, const V& b) { return glm::max(a, b); })
      .StaticMethod("__add", [](const V& a, const V& b) { return a + b; })
      .StaticMethod("__sub", [](const V& a, const V& b) { return a - b; })
      .StaticMethod("__mul", [](const V& a, float s) { return a * s; })
      .StaticMethod("__mul", [](float s, const V& a) { return a * s; })
      .StaticMethod("__div", [](const V& a, float s) { return a / s; })
      .StaticMethod("__unm", [](const V& a, const V&) { return -a; })  // Lua passes the operand twice
      .StaticMethod("__tostring", [](const V& v) {
        // Exactly one of the three returns survives for each V; the others are discarded at
        // compile time, so v.z is never compiled for a Vector2.
        if constexpr (kLength == 2) return Text("(%g, %g)", v.x, v.y);
        if constexpr (kLength == 3) return Text("(%g, %g, %g)", v.x, v.y, v.z);
        if constexpr (kLength == 4) return Text("(%g, %g, %g, %g)", v.x, v.y, v.z, v.w);
      });
  // The list names each operator registered above; an operator added there belongs here as well.
  Registration::UseOperators<V>(lua, name, {"__add", "__sub", "__mul", "__div", "__unm", "__tostring"});
}

// Scripts give the components as x, y, z, w, but glm's constructor takes w first, so the order is
// swapped in New: New(0, 0, 0, 1) becomes Q(1, 0, 0, 0), the identity. Keep this in mind for any
// new function that builds a Q from components. In a product a * b, b's rotation is applied first.
void RegisterQuaternion(Binding::LuaState& lua) {
  using Q = glm::quat;
  Class<Q>(lua, "Engine.Quaternion")
      .StaticMethod("New", [](float x, float y, float z, float w) { return Q(w, x, y, z); })
      .StaticMethod("New", [] { return Q(1.0f, 0.0f, 0.0f, 0.0f); })
      .Field("x", &Q::x)
      .Field("y", &Q::y)
      .Field("z", &Q::z)
      .Field("w", &Q::w)
      .StaticProperty("identity", [] { return Q(1.0f, 0.0f, 0.0f, 0.0f); })
      .Property("eulerAngles", [](const Q& self) { return Transform::RotationToEuler(self); })
      .Property("normalized", [](const Q& self) { return glm::normalize(self); })
      .StaticMethod("Euler",
                    [](float x, float y, float z) {
                      return Transform::EulerToRotation({x, y, z});
                    })
      .StaticMethod("Euler", [](const glm::vec3& degrees) { return Transform::EulerToRotation(degrees); })
      .StaticMethod("AngleAxis",
                    [](float degrees, const glm::vec3& axis) {
                      // glm expects radians and a unit axis, so both are converted here.
                      // AngleAxis(90, (0, 2, 0)) uses the axis (0, 1, 0) and gives y and w of
                      // about 0.7071.
                      return glm::angleAxis(glm::radians(degrees), Normalized(axis));
                    })
      .StaticMethod("LookRotation",
                    [](const glm::vec3& forward) {
                      // The short form takes +y as up, then follows the same path as the full one.
                      return LookRotation(forward, {0, 1, 0});
                    })
      .StaticMethod("LookRotation", &LookRotation)
      .StaticMethod("Slerp", [](const Q& a, const Q& b,
                                float t) { return glm::slerp(a, b, std::clamp(t, 0.0f, 1.0f)); })
      .StaticMethod("Inverse", [](const Q& q) { return glm::inverse(q); })
      .StaticMethod("Dot", [](const Q& a, const Q& b) { return glm::dot(a, b); })
      .StaticMethod("Angle",
                    [](const Q& a, const Q& b) {
                      // q and -q stand for the same rotation, so the sign of the dot product is
                      // dropped; otherwise two equal rotations could be reported as 360 degrees
                      // apart. The upper limit of 1 keeps rounding from driving acos to NaN.
                      const float dot = std::min(std::abs(glm::dot(a, b)), 1.0f);
                      // The dot product of unit quaternions is the cosine of half the angle, hence
                      // the factor 2: the identity against a quarter turn gives 0.7071, acos gives
                      // 45 degrees, and the result is 90.
                      return glm::degrees(2.0f * std::acos(dot));
                    })
      .StaticMethod("__mul", [](const Q& a, const Q& b) { return a * b; })
      .StaticMethod("__mul", [](const Q& q, const glm::vec3& v) { return q * v; })
      .StaticMethod("__tostring", [](const Q& q) { return Text("(%g, %g, %g, %g)", q.x, q.y, q.z, q.w); });
  // The single "__mul" entry covers both forms registered above, quaternion times quaternion and
  // quaternion times vector, which differ in their second operand.
  Registration::UseOperators<Q>(lua, "Engine.Quaternion", {"__mul", "__tostring"});
}

void RegisterColor(Binding::LuaState& lua) {
  using Engine::Color;
  Class<Color>(lua, "Engine.Color")
      .StaticMethod("New",
                    [](float r, float g, float b) {
                      // Without an alpha the colour is opaque.
                      return Color{r, g, b, 1.0f};
                    })
      .StaticMethod("New",
                    [](float r, float g, float b, float a) {
                      return Color{r, g, b, a};
                    })
      .StaticMethod("New", [] { return Color{}; })
      .Field("r", &Color::r)
      .Field("g", &Color::g)
      .Field("b", &Color::b)
      .Field("a", &Color::a)
      .StaticProperty("white", &Color::White)
      .StaticProperty("black", &Color::Black)
      .StaticProperty("clear", &Color::Clear)
      .StaticMethod("Lerp", &Color::Lerp)
      .StaticMethod("__add",
                    [](const Color& x, const Color& y) {
                      // Sums are not limited to 0..1: 0.75 + 0.5 stays 1.25. The alpha is added
                      // like the other components, so two opaque colours give an alpha of 2.
                      return Color{x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
                    })
      .StaticMethod("__sub",
                    [](const Color& x, const Color& y) {
                      return Color{x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
                    })
      .StaticMethod("__mul",
                    [](const Color& x, const Color& y) {
                      // Multiplies component by component, alpha included, so a half-transparent
                      // tint of 0.5 halves the other colour's alpha.
                      return Color{x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
                    })
      .StaticMethod("__mul",
                    [](const Color& c, float s) {
                      // The factor applies to alpha too: white times 0.5 is half transparent as
                      // well as grey. The form below handles the number on the left.
                      return Color{c.r * s, c.g * s, c.b * s, c.a * s};
                    })
      .StaticMethod("__mul",
                    [](float s, const Color& c) {
                      return Color{c.r * s, c.g * s, c.b * s, c.a * s};
                    })
      .StaticMethod("__tostring",
                    [](const Color& c) { return Text("RGBA(%g, %g, %g, %g)", c.r, c.g, c.b, c.a); });
  Registration::UseOperators<Color>(lua, "Engine.Color", {"__add", "__sub", "__mul", "__tostring"});
}

// One per type of CoroutineConfig::WaitTypes.
void RegisterWait(Binding::LuaState& lua, std::type_identity<Engine::WaitForSeconds>) {
  // The type_identity parameter carries no data; it only selects the overload for a wait type.
  Class<Engine::WaitForSeconds>(lua, "Engine.WaitForSeconds")
      .StaticMethod("New", [](float seconds) { return Engine::WaitForSeconds{seconds}; })
      .Field("seconds", &Engine::WaitForSeconds::seconds);
}

void RegisterWait(Binding::LuaState& lua, std::type_identity<Engine::WaitForEndOfFrame>) {
  Class<Engine::WaitForEndOfFrame>(lua, "Engine.WaitForEndOfFrame").StaticMethod("New", [] {
    return Engine::WaitForEndOfFrame{};
  });
}

// The pack W is deduced from the tuple pointer's type, and the fold calls RegisterWait once per
// type, from left to right. A type added to CoroutineConfig::WaitTypes without an overload above
// makes this fail to compile, so the two cannot drift apart.
template <class... W>
void RegisterWaits(Binding::LuaState& lua, const std::tuple<W...>*) {
  (RegisterWait(lua, std::type_identity<W>{}), ...);
}

}  // namespace

// The scene graph goes first because it holds the bases, including Engine.Behaviour, which the
// registrations in the core and AI files also build on.
void RegisterEngine(Binding::LuaState& lua) {
  RegisterSceneGraph(lua);
  RegisterInput(lua);
  RegisterTime(lua);
  RegisterScreen(lua);
  RegisterApplication(lua);
  RegisterPersistentSettings(lua);
  RegisterVector<glm::vec2>(lua, "Engine.Vector2");
  RegisterVector<glm::vec3>(lua, "Engine.Vector3");
  RegisterVector<glm::vec4>(lua, "Engine.Vector4");
  RegisterQuaternion(lua);
  RegisterColor(lua);
  // The null pointer is never dereferenced; it passes the tuple type along without creating a
  // tuple of wait objects.
  RegisterWaits(lua, static_cast<const CoroutineConfig::WaitTypes*>(nullptr));
}

}  // namespace HarlGame
