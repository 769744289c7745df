// The engine libraries beyond the scene graph as the scripts see them, under "Engine": collision queries
// and their value types, and the lists the queries return. Queries that may find nothing return nil
// (`local hit = Engine.Physics.Raycast(ray)`); lists are 0-based like the engine's own.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "binding/Class.h"
#include "engine/Application.h"
#include "engine/Errors.h"
#include "engine/GameObject.h"
#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/resources/ResourcesFolder.h"
#include "engine/scene/SceneLoader.h"
#include "engine/system/SystemInfo.h"
#include "lua/RegistrationSupport.h"
#include "lua/ScriptList.h"
#include "lua/ScriptRegistrations.h"
#include "lua/ScriptValues.h"

namespace HarlGame {

namespace {

using Binding::Class;
using Registration::RegisterList;

// Adds the component to the object, or returns the one it has.
template <class C>
C* AddOrGet(Engine::GameObject* object, const char* function) {
  // Failing here, before the object is touched, lets the error name the script function that was
  // called, such as "BoxCollider.Create: the object is null".
  if (object == nullptr) throw Engine::ArgumentError(std::string(function) + ": the object is null");
  // Looking first makes the Create functions repeatable: when GetComponent finds a C on the
  // object, that one is returned with its current settings and no second one is added.
  C* existing = object->GetComponent<C>();
  return existing != nullptr ? existing : object->AddComponent<C>();
}

// A raw Lua function because it takes any number of layer names. Each name that resolves sets one
// bit, so names standing for layers 0 and 3 give 1 | 8 = 9. A repeated name changes nothing, and
// no arguments give 0.
int GetLayerMask(lua_State* L) {
  std::uint32_t mask = 0;
  for (int i = 1; i <= lua_gettop(L); ++i) {
    std::size_t length = 0;
    // Raises a Lua error when the argument is neither a string nor a number. The pointer belongs
    // to Lua and holds while the string stays on the stack, which covers its use in this pass of
    // the loop.
    const char* name = luaL_checklstring(L, i, &length);
    const int layer = Engine::LayerMask::NameToLayer(std::string_view(name, length));
    // A negative result means there is no such layer, and shifting by it would be undefined, so
    // the name is skipped and adds no bit. The unsigned 1u keeps layer 31 valid as well.
    if (layer >= 0) mask |= 1u << layer;
  }
  // The mask is unsigned, so with a 64-bit lua_Integer a mask with bit 31 set reaches the script
  // as a positive number, 2147483648 for that bit alone.
  lua_pushinteger(L, static_cast<lua_Integer>(mask));
  return 1;
}

// Registers the value types that queries take and return, then the lists of results. Value types
// get a New that returns by value; RaycastHit has none, since hits come from the engine.
void RegisterQueryTypes(Binding::LuaState& lua) {
  using Engine::Bounds;
  using Engine::Plane;
  using Engine::Ray;
  using Engine::Ray2D;
  // Writing direction builds a whole new Ray from the old origin and the new direction, so an
  // assignment goes through the same constructor as New and whatever that does to a direction
  // holds here too. The origin is bound as a plain field.
  Class<Ray>(lua, "Engine.Ray")
      .StaticMethod(
          "New", [](const glm::vec3& origin, const glm::vec3& direction) { return Ray(origin, direction); })
      .Field("origin", &Ray::origin)
      .Property(
          "direction", [](const Ray& self) { return self.direction; },
          [](Ray& self, const glm::vec3& direction) { self = Ray(self.origin, direction); })
      .Method("GetPoint", &Ray::GetPoint);
  // The operator list is empty because no metamethods are defined above; Vector2Int shows the
  // other case, where each name in the list has a matching static method.
  Registration::UseOperators<Ray>(lua, "Engine.Ray", {});

  // The two-dimensional twin of Ray, with the same rule: direction is replaced through the
  // constructor, while origin is written directly.
  Class<Ray2D>(lua, "Engine.Ray2D")
      .StaticMethod(
          "New", [](const glm::vec2& origin, const glm::vec2& direction) { return Ray2D(origin, direction); })
      .Field("origin", &Ray2D::origin)
      .Property(
          "direction", [](const Ray2D& self) { return self.direction; },
          [](Ray2D& self, const glm::vec2& direction) { self = Ray2D(self.origin, direction); })
      .Method("GetPoint", &Ray2D::GetPoint);
  Registration::UseOperators<Ray2D>(lua, "Engine.Ray2D", {});

  // The three New overloads are told apart by their arguments: a vector and a number give normal
  // and distance, two vectors give normal and a point, three vectors give three points. Changing a
  // parameter type here can make two of them indistinguishable to scripts.
  Class<Plane>(lua, "Engine.Plane")
      .StaticMethod("New", [](const glm::vec3& normal, float distance) { return Plane(normal, distance); })
      .StaticMethod("New",
                    [](const glm::vec3& normal, const glm::vec3& point) { return Plane(normal, point); })
      .StaticMethod("New",
                    [](const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) { return Plane(a, b, c); })
      .Field("normal", &Plane::normal)
      .Field("distance", &Plane::distance)
      .Property("flipped", &Plane::Flipped)
      .Method("GetDistanceToPoint", &Plane::GetDistanceToPoint)
      .Method("GetSide", &Plane::GetSide)
      .Method("SameSide", &Plane::SameSide)
      .Method("ClosestPointOnPlane", &Plane::ClosestPointOnPlane)
      .Method("Raycast", &Plane::Raycast);
  Registration::UseOperators<Plane>(lua, "Engine.Plane", {});

  // Only center and extents are bound as data; size goes through a getter and setter, and min and
  // max are read-only, so scripts move the corners with SetMinMax. Encapsulate is wrapped in one
  // lambda for a point and one for another Bounds, each fixing the argument type of its script
  // overload.
  Class<Bounds>(lua, "Engine.Bounds")
      .StaticMethod("New",
                    [](const glm::vec3& center, const glm::vec3& size) { return Bounds(center, size); })
      .StaticMethod("New", [] { return Bounds(); })
      .Field("center", &Bounds::center)
      .Field("extents", &Bounds::extents)
      .Property("size", &Bounds::Size, &Bounds::SetSize)
      .Property("min", &Bounds::Min)
      .Property("max", &Bounds::Max)
      .Method("SetMinMax", &Bounds::SetMinMax)
      .Method("Contains", &Bounds::Contains)
      .Method("Intersects", &Bounds::Intersects)
      .Method("Encapsulate", [](Bounds& self, const glm::vec3& point) { self.Encapsulate(point); })
      .Method("Encapsulate", [](Bounds& self, const Bounds& other) { self.Encapsulate(other); })
      .Method("Expand", &Bounds::Expand)
      .Method("ClosestPoint", &Bounds::ClosestPoint)
      .Method("SqrDistance", &Bounds::SqrDistance)
      .Method("IntersectRay", &Bounds::IntersectRay);
  Registration::UseOperators<Bounds>(lua, "Engine.Bounds", {});

  using Engine::LayerMask;
  // New takes the raw bits, not a layer number: layer 3 alone is the value 8. GetMask builds such
  // bits from names.
  Class<LayerMask>(lua, "Engine.LayerMask")
      .StaticMethod("New", [](std::uint32_t value) { return LayerMask{value}; })
      .Field("value", &LayerMask::value)
      .StaticMethod("NameToLayer", &LayerMask::NameToLayer)
      .StaticMethod("LayerToName", &LayerMask::LayerToName)
      .StaticMethod("SetLayerName", &LayerMask::SetLayerName);
  // Added outside the Class chain because it reads a variable number of arguments straight from
  // the Lua stack, which the typed methods above do not do.
  Registration::AddLuaFunction(lua, "Engine.LayerMask", "GetMask", &GetLayerMask);

  using Engine::RaycastHit;
  // Every member is a property with a getter and no setter, so a script can read a hit but not
  // alter it.
  Class<RaycastHit>(lua, "Engine.RaycastHit")
      .Property("collider", [](const RaycastHit& self) { return self.collider; })
      .Property("transform", &RaycastHit::GetTransform)
      .Property("point", [](const RaycastHit& self) { return self.point; })
      .Property("normal", [](const RaycastHit& self) { return self.normal; })
      .Property("distance", [](const RaycastHit& self) { return self.distance; })
      .Property("triangleIndex", [](const RaycastHit& self) { return self.triangleIndex; });
  // Has the same element type as the index list that MeshCollider's SetTriangles takes.
  RegisterList<int>(lua, "Engine.Collections.IntList");
  RegisterList<RaycastHit>(lua, "Engine.Collections.RaycastHitList");
  // The elements are handles, not raw pointers, as in GameObjectDictionary. The list is registered
  // ahead of Collider itself, which RegisterColliders adds.
  RegisterList<Engine::Handle<Engine::Collider>>(lua, "Engine.Collections.ColliderList");

  using Engine::QueryTriggerInteraction;
  Binding::Enum<QueryTriggerInteraction>(lua, "Engine.QueryTriggerInteraction")
      .Value("UseGlobal", QueryTriggerInteraction::UseGlobal)
      .Value("Ignore", QueryTriggerInteraction::Ignore)
      .Value("Collide", QueryTriggerInteraction::Collide);
}

// Registers the abstract-looking base first and then each concrete shape with Base<Collider>, so
// the shapes share isTrigger, bounds and Raycast. Collider has no Create, which leaves scripts to
// create one of the shapes.
void RegisterColliders(Binding::LuaState& lua) {
  // Has the element type of the vertices that SetTriangles takes below.
  RegisterList<glm::vec3>(lua, "Engine.Collections.Vector3List");
  using Engine::Collider;
  Class<Collider>(lua, "Engine.Collider")
      .Base<Engine::Behaviour>()
      .Property("isTrigger", &Collider::isTrigger, &Collider::SetIsTrigger)
      .Property("bounds", &Collider::bounds)
      .Method("Raycast", &Collider::Raycast);

  using Engine::BoxCollider;
  // Create goes through AddOrGet, as for the other shapes, so it may return a box whose center and
  // size were already set. Both are changed through setters, never by writing the member directly.
  Class<BoxCollider>(lua, "Engine.BoxCollider")
      .Base<Collider>()
      .StaticMethod("Create",
                    [](Engine::GameObject* go) { return AddOrGet<BoxCollider>(go, "BoxCollider.Create"); })
      .Property("center", &BoxCollider::center, &BoxCollider::SetCenter)
      .Property("size", &BoxCollider::size, &BoxCollider::SetSize);

  using Engine::SphereCollider;
  Class<SphereCollider>(lua, "Engine.SphereCollider")
      .Base<Collider>()
      .StaticMethod(
          "Create",
          [](Engine::GameObject* go) { return AddOrGet<SphereCollider>(go, "SphereCollider.Create"); })
      .Property("center", &SphereCollider::center, &SphereCollider::SetCenter)
      .Property("radius", &SphereCollider::radius, &SphereCollider::SetRadius);

  using Engine::CapsuleCollider;
  // All four shape values go through setters, so the collider has the chance to react to each
  // change; binding one as a Field would bypass that.
  Class<CapsuleCollider>(lua, "Engine.CapsuleCollider")
      .Base<Collider>()
      .StaticMethod(
          "Create",
          [](Engine::GameObject* go) { return AddOrGet<CapsuleCollider>(go, "CapsuleCollider.Create"); })
      .Property("center", &CapsuleCollider::center, &CapsuleCollider::SetCenter)
      .Property("radius", &CapsuleCollider::radius, &CapsuleCollider::SetRadius)
      .Property("height", &CapsuleCollider::height, &CapsuleCollider::SetHeight)
      .Property("direction", &CapsuleCollider::direction, &CapsuleCollider::SetDirection);

  using Engine::MeshCollider;
  // Unlike the other shapes, the geometry is not a set of properties but is replaced in one call,
  // with vertices and indices together.
  Class<MeshCollider>(lua, "Engine.MeshCollider")
      .Base<Collider>()
      .StaticMethod("Create",
                    [](Engine::GameObject* go) { return AddOrGet<MeshCollider>(go, "MeshCollider.Create"); })
      .Method("SetTriangles", [](MeshCollider& self, const std::vector<glm::vec3>& vertices,
                                 const std::vector<int>& indices) {
        // Indices are converted into a separate vector first. If one is rejected, the exception
        // leaves before the collider is touched, so its earlier triangles stay in place.
        std::vector<std::uint32_t> checked;
        for (int index : indices) {
          // Without this test the cast would wrap a negative index into a huge one: -1 would
          // become 4294967295.
          if (index < 0) throw Engine::ArgumentError("SetTriangles: negative index");
          checked.push_back(static_cast<std::uint32_t>(index));
        }
        // The converted indices are moved in, since they are not needed afterwards; an empty index
        // list is passed on as an empty vector.
        self.SetTriangles(vertices, std::move(checked));
      });
}

// Binds the queries with their optional arguments spelled out. A pointer to a C++ function carries
// no default arguments, so each shorter form needs its own lambda, and the last overload of each
// name binds the full function. The script class is PhysicsQueries, though autoSyncTransforms
// comes from Engine::Physics.
void RegisterPhysics(Binding::LuaState& lua) {
  using Engine::PhysicsQueries;
  using Engine::Ray;
  using Mask = std::uint32_t;
  // The default for Raycast, RaycastAll and SphereCast when the script gives no mask. Being
  // constexpr, it can be used by value inside the lambdas below without a capture.
  constexpr Mask kDefault = Engine::LayerMask::kDefaultRaycastLayers;
  // The distance used when the script gives none: Raycast(ray) runs as Raycast(ray, kInf,
  // kDefault), and Raycast(ray, 10) as Raycast(ray, 10, kDefault).
  constexpr float kInf = PhysicsQueries::kInfinity;
  Class<PhysicsQueries>(lua, "Engine.Physics")
      .StaticProperty("autoSyncTransforms", &Engine::Physics::autoSyncTransforms,
                      &Engine::Physics::SetAutoSyncTransforms)
      .StaticProperty("queriesHitTriggers", &PhysicsQueries::queriesHitTriggers,
                      &PhysicsQueries::SetQueriesHitTriggers)
      .StaticProperty("DefaultRaycastLayers", [] { return kDefault; })
      .StaticProperty("AllLayers", [] { return Engine::LayerMask::kAllLayers; })
      .StaticProperty("IgnoreRaycastLayer", [] { return 1u << Engine::LayerMask::kIgnoreRaycastLayer; })
      .StaticMethod("SyncTransforms", &PhysicsQueries::SyncTransforms)
      .StaticMethod("Raycast", [](const Ray& ray) { return PhysicsQueries::Raycast(ray, kInf, kDefault); })
      .StaticMethod("Raycast",
                    [](const Ray& ray, float max) { return PhysicsQueries::Raycast(ray, max, kDefault); })
      .StaticMethod("Raycast", [](const Ray& ray, float max,
                                  Mask mask) { return PhysicsQueries::Raycast(ray, max, mask); })
      .StaticMethod("Raycast", &PhysicsQueries::Raycast)
      .StaticMethod("RaycastAll",
                    [](const Ray& ray) { return PhysicsQueries::RaycastAll(ray, kInf, kDefault); })
      .StaticMethod("RaycastAll",
                    [](const Ray& ray, float max) { return PhysicsQueries::RaycastAll(ray, max, kDefault); })
      .StaticMethod("RaycastAll", [](const Ray& ray, float max,
                                     Mask mask) { return PhysicsQueries::RaycastAll(ray, max, mask); })
      .StaticMethod("RaycastAll", &PhysicsQueries::RaycastAll)
      .StaticMethod("SphereCast",
                    [](const Ray& ray, float radius) {
                      // The second argument is the radius here, whereas in Raycast it is the
                      // maximum distance. SphereCast(ray, 2) therefore sweeps a sphere of radius 2
                      // with no distance limit.
                      return PhysicsQueries::SphereCast(ray, radius, kInf, kDefault);
                    })
      .StaticMethod("SphereCast",
                    [](const Ray& ray, float radius, float max) {
                      // With three numbers' worth of meaning to keep apart, the order matters:
                      // SphereCast(ray, 0.5, 20) is radius 0.5 and distance 20.
                      return PhysicsQueries::SphereCast(ray, radius, max, kDefault);
                    })
      .StaticMethod("SphereCast",
                    [](const Ray& ray, float radius, float max, Mask mask) {
                      // Only the parameters after the mask are left to the defaults of the C++
                      // function.
                      return PhysicsQueries::SphereCast(ray, radius, max, mask);
                    })
      .StaticMethod("SphereCast", &PhysicsQueries::SphereCast)
      .StaticMethod(
          "OverlapSphere",
          [](const glm::vec3& center, float radius) { return PhysicsQueries::OverlapSphere(center, radius); })
      .StaticMethod("OverlapSphere",
                    [](const glm::vec3& center, float radius, Mask mask) {
                      // The script's mask is passed on here. The two-argument form above names no
                      // mask at all, so it takes the default declared by
                      // PhysicsQueries::OverlapSphere and would not follow a change to kDefault.
                      return PhysicsQueries::OverlapSphere(center, radius, mask);
                    })
      .StaticMethod("OverlapSphere", &PhysicsQueries::OverlapSphere);
}

// Registers the two enums first and then the classes whose members use them: rolloffMode on the
// source, speakerMode on the configuration and settings.
void RegisterAudio(Binding::LuaState& lua) {
  using Engine::AudioRolloffMode;
  Binding::Enum<AudioRolloffMode>(lua, "Engine.AudioRolloffMode")
      .Value("Logarithmic", AudioRolloffMode::Logarithmic)
      .Value("Linear", AudioRolloffMode::Linear);
  using Engine::AudioSpeakerMode;
  Binding::Enum<AudioSpeakerMode>(lua, "Engine.AudioSpeakerMode")
      .Value("Mono", AudioSpeakerMode::Mono)
      .Value("Stereo", AudioSpeakerMode::Stereo);

  using Engine::AudioSource;
  // The clip and time go through setters, while loop, volume, pitch and the other settings are
  // bound as data members, with no setter to run on a write. The one-argument PlayOneShot leaves
  // the rest of the call to the C++ default; the second overload takes everything from the script.
  Class<AudioSource>(lua, "Engine.AudioSource")
      .Base<Engine::Behaviour>()
      .StaticMethod("Create",
                    [](Engine::GameObject* go) { return AddOrGet<AudioSource>(go, "AudioSource.Create"); })
      .Property("clip", &AudioSource::clip, &AudioSource::SetClip)
      .Method("Play", &AudioSource::Play)
      .Method("Stop", &AudioSource::Stop)
      .Method("Pause", &AudioSource::Pause)
      .Method("UnPause", &AudioSource::UnPause)
      .Method("PlayOneShot", [](AudioSource& self, Engine::AudioClip* clip) { self.PlayOneShot(clip); })
      .Method("PlayOneShot", &AudioSource::PlayOneShot)
      .Property("isPlaying", &AudioSource::isPlaying)
      .Property("time", &AudioSource::time, &AudioSource::SetTime)
      .Field("loop", &AudioSource::loop)
      .Field("mute", &AudioSource::mute)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("volume", &AudioSource::volume)
      .Field("pitch", &AudioSource::pitch)
      .Field("spatialBlend", &AudioSource::spatialBlend)
      .Field("rolloffMode", &AudioSource::rolloffMode)
      .Field("minDistance", &AudioSource::minDistance)
      .Field("maxDistance", &AudioSource::maxDistance);

  using Engine::AudioListener;
  // The volume and pause are static, so scripts set them on the class itself, and the values are
  // not tied to the component that Create returns.
  Class<AudioListener>(lua, "Engine.AudioListener")
      .Base<Engine::Behaviour>()
      .StaticMethod(
          "Create",
          [](Engine::GameObject* go) { return AddOrGet<AudioListener>(go, "AudioListener.Create"); })
      .StaticProperty("volume", &AudioListener::volume, &AudioListener::SetVolume)
      .StaticProperty("pause", &AudioListener::pause, &AudioListener::SetPause);

  using Engine::AudioConfiguration;
  // A plain record of writable fields. No New is registered, so scripts cannot construct one
  // through this class.
  Class<AudioConfiguration>(lua, "Engine.AudioConfiguration")
      .Field("sampleRate", &AudioConfiguration::sampleRate)
      .Field("speakerMode", &AudioConfiguration::speakerMode)
      .Field("dspBufferSize", &AudioConfiguration::dspBufferSize)
      .Field("numRealVoices", &AudioConfiguration::numRealVoices)
      .Field("numVirtualVoices", &AudioConfiguration::numVirtualVoices);

  using Engine::AudioSettings;
  // The three properties have getters only; assigning to them is not how output is changed, which
  // is left to Reset.
  Class<AudioSettings>(lua, "Engine.AudioSettings")
      .StaticProperty("outputSampleRate", &AudioSettings::outputSampleRate)
      .StaticProperty("speakerMode", &AudioSettings::speakerMode)
      .StaticProperty("dspTime", &AudioSettings::dspTime)
      .StaticMethod("GetConfiguration", &AudioSettings::GetConfiguration)
      .StaticMethod("Reset", &AudioSettings::Reset);
}

// Registers the scene handle type, the load operation and the loader. The loader appears to
// scripts as SceneManager and SceneRef as Scene, so error texts and C++ names differ from what
// scripts write.
void RegisterScenes(Binding::LuaState& lua) {
  using Engine::LoadSceneMode;
  Binding::Enum<LoadSceneMode>(lua, "Engine.SceneManagement.LoadSceneMode")
      .Value("Single", LoadSceneMode::Single)
      .Value("Additive", LoadSceneMode::Additive);
  RegisterList<Engine::GameObject*>(lua, "Engine.Collections.GameObjectList");

  using Engine::SceneRef;
  // Everything but the two methods is read-only, and nothing here constructs a scene; scripts get
  // one from calls such as GetActiveScene or GetSceneByName.
  Class<SceneRef>(lua, "Engine.SceneManagement.Scene")
      .Property("name", &SceneRef::name)
      .Property("isLoaded", &SceneRef::isLoaded)
      .Property("handle", [](const SceneRef& self) { return self.handle; })
      .Property("rootCount", &SceneRef::rootCount)
      .Method("IsValid", &SceneRef::IsValid)
      .Method("GetRootGameObjects", &SceneRef::GetRootGameObjects);
  Registration::UseOperators<SceneRef>(lua, "Engine.SceneManagement.Scene", {});

  using Engine::SceneLoadOperation;
  // Scripts poll isDone and progress, which are read-only. The one member they can write is
  // allowSceneActivation.
  Class<SceneLoadOperation>(lua, "Engine.SceneManagement.SceneLoadOperation")
      .Property("isDone", &SceneLoadOperation::isDone)
      .Property("progress", &SceneLoadOperation::progress)
      .Field("allowSceneActivation", &SceneLoadOperation::allowSceneActivation)
      .Property("scene", &SceneLoadOperation::scene);

  using Engine::SceneLoader;
  // The one-argument forms leave the load mode to the C++ default. The short LoadScene lambda
  // returns nothing, while the short LoadSceneAsync passes its operation back. The events are
  // fetched by calling sceneLoaded() and the others right here, at registration, whereas the
  // properties hand over functions to be called later.
  Class<SceneLoader>(lua, "Engine.SceneManagement.SceneManager")
      .StaticMethod("LoadScene", [](std::string name) { SceneLoader::LoadScene(std::move(name)); })
      .StaticMethod("LoadScene", &SceneLoader::LoadScene)
      .StaticMethod("LoadSceneAsync",
                    [](std::string name) { return SceneLoader::LoadSceneAsync(std::move(name)); })
      .StaticMethod("LoadSceneAsync", &SceneLoader::LoadSceneAsync)
      .StaticMethod("UnloadSceneAsync", &SceneLoader::UnloadSceneAsync)
      .StaticMethod("GetActiveScene", &SceneLoader::GetActiveScene)
      .StaticMethod("SetActiveScene", &SceneLoader::SetActiveScene)
      .StaticMethod("GetSceneByName", &SceneLoader::GetSceneByName)
      .StaticMethod("GetSceneAt", &SceneLoader::GetSceneAt)
      .StaticProperty("sceneCount", &SceneLoader::sceneCount)
      .StaticEvent("sceneLoaded", &SceneLoader::sceneLoaded())
      .StaticEvent("sceneUnloaded", &SceneLoader::sceneUnloaded())
      .StaticEvent("activeSceneChanged", &SceneLoader::activeSceneChanged());
}

// Registers the kinds of resource, the request object for asynchronous loads and the folder that
// loads by path.
void RegisterResources(Binding::LuaState& lua) {
  using Engine::ResourceKind;
  Binding::Enum<ResourceKind>(lua, "Engine.ResourceKind")
      .Value("Any", ResourceKind::Any)
      .Value("TextAsset", ResourceKind::TextAsset)
      .Value("Texture2D", ResourceKind::Texture2D)
      .Value("AudioClip", ResourceKind::AudioClip)
      .Value("Shader", ResourceKind::Shader);

  using Engine::ResourceRequest;
  // All three properties are read-only, so a script can watch a request but not steer it.
  Class<ResourceRequest>(lua, "Engine.ResourceRequest")
      .Property("isDone", &ResourceRequest::isDone)
      .Property("progress", &ResourceRequest::progress)
      .Property("asset", &ResourceRequest::asset);

  using Engine::ResourcesFolder;
  // Load and LoadAsync each have a short form that takes only the path and leaves the other
  // arguments to the C++ defaults. LoadAsync takes its path by value and moves it on, while Load
  // only reads it.
  Class<ResourcesFolder>(lua, "Engine.Resources")
      .StaticMethod("Load", [](const std::string& path) { return ResourcesFolder::Load(path); })
      .StaticMethod("Load", &ResourcesFolder::Load)
      .StaticMethod("LoadAsync", [](std::string path) { return ResourcesFolder::LoadAsync(std::move(path)); })
      .StaticMethod("LoadAsync", &ResourcesFolder::LoadAsync);
}

// Static getters with no setters, so scripts can read the device description but not change it.
void RegisterSystemInfo(Binding::LuaState& lua) {
  using Engine::SystemInfo;
  Class<SystemInfo>(lua, "Engine.SystemInfo")
      .StaticProperty("deviceModel", &SystemInfo::deviceModel)
      .StaticProperty("deviceUniqueIdentifier", &SystemInfo::deviceUniqueIdentifier)
      .StaticProperty("operatingSystem", &SystemInfo::operatingSystem)
      .StaticProperty("processorType", &SystemInfo::processorType)
      .StaticProperty("processorCount", &SystemInfo::processorCount)
      .StaticProperty("systemMemorySize", &SystemInfo::systemMemorySize);
}

void RegisterVector2Int(Binding::LuaState& lua) {
  using V = glm::ivec2;
  // FloorToInt and CeilToInt round before converting, because a bare conversion to int cuts
  // towards zero: -1.5 must floor to -2, not -1. sqrMagnitude stays in integers, so (3, 4) gives
  // 25 and the sum has to fit an int; magnitude goes through floats and gives 5. Lua passes
  // operands in written order, hence one __mul for v * 2 and one for 2 * v. It also passes a
  // second operand to __unm, which is ignored.
  Class<V>(lua, "Engine.Vector2Int")
      .StaticMethod("New", [](int x, int y) { return V(x, y); })
      .StaticMethod("New", [] { return V(0); })
      .Field("x", &V::x)
      .Field("y", &V::y)
      .StaticProperty("zero", [] { return V(0); })
      .StaticProperty("one", [] { return V(1); })
      .StaticProperty("up", [] { return V(0, 1); })
      .StaticProperty("down", [] { return V(0, -1); })
      .StaticProperty("left", [] { return V(-1, 0); })
      .StaticProperty("right", [] { return V(1, 0); })
      .Property("magnitude", [](const V& self) { return glm::length(glm::vec2(self)); })
      .Property("sqrMagnitude", [](const V& self) { return self.x * self.x + self.y * self.y; })
      .StaticMethod("Distance",
                    [](const V& a, const V& b) { return glm::distance(glm::vec2(a), glm::vec2(b)); })
      .StaticMethod("Min", [](const V& a, const V& b) { return glm::min(a, b); })
      .StaticMethod("Max", [](const V& a, const V& b) { return glm::max(a, b); })
      .StaticMethod("Scale", [](const V& a, const V& b) { return a * b; })
      .StaticMethod("FloorToInt", [](const glm::vec2& v) { return V(glm::floor(v)); })
      .StaticMethod("CeilToInt", [](const glm::vec2& v) { return V(glm::ceil(v)); })
      .StaticMethod("RoundToInt", [](const glm::vec2& v) { return V(glm::round(v)); })
      .StaticMethod("__add", [](const V& a, const V& b) { return a + b; })
      .StaticMethod("__sub", [](const V& a, const V& b) { return a - b; })
      .StaticMethod("__mul", [](const V& a, int k) { return a * k; })
      .StaticMethod("__mul", [](int k, const V& a) { return a * k; })
      .StaticMethod("__unm", [](const V& a, const V&) { return -a; })
      .StaticMethod("__tostring", [](const V& v) {
        // The longest text, with both components at -2147483648, is 26 characters plus the
        // terminator, so 48 is enough.
        char text[48];
        std::snprintf(text, sizeof text, "(%d, %d)", v.x, v.y);
        return std::string(text);
      });
  // Each name must match one of the static methods defined above; a new operator needs both the
  // method and an entry here.
  Registration::UseOperators<V>(lua, "Engine.Vector2Int", {"__add", "__sub", "__mul", "__unm", "__tostring"});
}

// Wraps t into 0 to length. Using floor rather than truncation makes negative values wrap upwards:
// Repeat(-1, 3) has floor(-1 / 3) = -1 and gives -1 + 3 = 2. The length must be positive, since
// zero would divide by zero and std::clamp needs ordered bounds.
float Repeat(float t, float length) {
  // The clamp catches rounding that lands just outside the range. A tiny negative t can still
  // round to length itself, so callers must not assume the result is strictly below it.
  return std::clamp(t - std::floor(t / length) * length, 0.0f, length);
}

void RegisterMathf(Binding::LuaState& lua) {
  // An empty type that only gives the binding something to name; every member is static and no
  // Mathf is ever made.
  struct Mathf {};
  constexpr float kPi = std::numbers::pi_v<float>;
  // Epsilon is the smallest positive denormal, not the machine epsilon that Approximately uses.
  // Clamp orders its bounds first, because std::clamp is undefined when they are reversed. Sign(0)
  // is 1. Lerp limits t, so Lerp(0, 10, 1.5) is 10 where LerpUnclamped gives 15. InverseLerp
  // returns 0 for equal ends to avoid dividing by zero, and it works with descending ends: (20,
  // 10, 15) gives -5 / -10 = 0.5.
  Class<Mathf>(lua, "Engine.Mathf")
      .StaticProperty("PI", [] { return kPi; })
      .StaticProperty("Infinity", [] { return std::numeric_limits<float>::infinity(); })
      .StaticProperty("NegativeInfinity", [] { return -std::numeric_limits<float>::infinity(); })
      .StaticProperty("Epsilon", [] { return std::numeric_limits<float>::denorm_min(); })
      .StaticProperty("Deg2Rad", [] { return kPi / 180.0f; })
      .StaticProperty("Rad2Deg", [] { return 180.0f / kPi; })
      .StaticMethod("Abs", [](float v) { return std::abs(v); })
      .StaticMethod("Min", [](float a, float b) { return std::min(a, b); })
      .StaticMethod("Max", [](float a, float b) { return std::max(a, b); })
      .StaticMethod("Sign", [](float v) { return v >= 0.0f ? 1.0f : -1.0f; })
      .StaticMethod("Clamp", [](float v, float lo,
                                float hi) { return std::clamp(v, std::min(lo, hi), std::max(lo, hi)); })
      .StaticMethod("Clamp01", [](float v) { return std::clamp(v, 0.0f, 1.0f); })
      .StaticMethod("Lerp", [](float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); })
      .StaticMethod("LerpUnclamped", [](float a, float b, float t) { return a + (b - a) * t; })
      .StaticMethod(
          "InverseLerp",
          [](float a, float b, float v) { return a == b ? 0.0f : std::clamp((v - a) / (b - a), 0.0f, 1.0f); })
      .StaticMethod("MoveTowards",
                    [](float current, float target, float maxDelta) {
                      // Within reach, the target itself is returned, so repeated calls settle on
                      // it exactly instead of swinging around it. Otherwise copysign points the
                      // step: from 2 towards 10 with a step of 3 gives 5, and from 10 towards 2
                      // gives 7.
                      return std::abs(target - current) <= maxDelta
                                 ? target
                                 : current + std::copysign(maxDelta, target - current);
                    })
      .StaticMethod("SmoothStep",
                    [](float from, float to, float t) {
                      // Limits t first, because the cubic below leaves the 0 to 1 range outside
                      // it: t = 2 would give -16 + 12 = -4.
                      t = std::clamp(t, 0.0f, 1.0f);
                      // Turns t into an eased weight that is flat at both ends: 0.25 becomes
                      // -0.03125 + 0.1875 = 0.15625, while 0, 0.5 and 1 stay as they are.
                      t = -2.0f * t * t * t + 3.0f * t * t;
                      // Blends with the eased weight, so from 0 to 10 at t = 0.25 gives 1.5625.
                      return to * t + from * (1.0f - t);
                    })
      .StaticMethod("Approximately",
                    [](float a, float b) {
                      // The tolerance grows with the larger operand, about 0.001 at 1000, but
                      // never drops below eight machine epsilons, roughly 9.5e-7. That floor is
                      // what lets values near zero match, where a relative tolerance would shrink
                      // to nothing. A NaN operand compares as false.
                      return std::abs(b - a) < std::max(1e-6f * std::max(std::abs(a), std::abs(b)),
                                                        std::numeric_limits<float>::epsilon() * 8);
                    })
      .StaticMethod("Repeat", &Repeat)
      .StaticMethod("PingPong",
                    [](float t, float length) {
                      // One full cycle is there and back, hence twice the length.
                      const float r = Repeat(t, length * 2.0f);
                      // Folds the second half of the cycle back: with length 3, t = 4 gives 3 - |4
                      // - 3| = 2, and t = -1 wraps to 5 and gives 1.
                      return length - std::abs(r - length);
                    })
      .StaticMethod("DeltaAngle",
                    [](float current, float target) {
                      // Brings the difference into one turn, whatever the sign or number of turns
                      // in the inputs: from 350 to 10 is -340, which wraps to 20.
                      float delta = Repeat(target - current, 360.0f);
                      // More than half a turn is shorter the other way, so 10 to 350 wraps to 340
                      // and becomes -20. Exactly 180 stays positive.
                      return delta > 180.0f ? delta - 360.0f : delta;
                    })
      .StaticMethod("Floor", [](float v) { return std::floor(v); })
      .StaticMethod("Ceil", [](float v) { return std::ceil(v); })
      .StaticMethod("Round", [](float v) { return std::nearbyint(v); })  // halves to even
      .StaticMethod("FloorToInt", [](float v) { return static_cast<int>(std::floor(v)); })
      .StaticMethod("CeilToInt", [](float v) { return static_cast<int>(std::ceil(v)); })
      .StaticMethod("RoundToInt", [](float v) { return static_cast<int>(std::nearbyint(v)); })
      .StaticMethod("Sqrt", [](float v) { return std::sqrt(v); })
      .StaticMethod("Pow", [](float a, float b) { return std::pow(a, b); })
      .StaticMethod("Exp", [](float v) { return std::exp(v); })
      .StaticMethod("Log", [](float v) { return std::log(v); })
      .StaticMethod("Log10", [](float v) { return std::log10(v); })
      .StaticMethod("Sin", [](float v) { return std::sin(v); })
      .StaticMethod("Cos", [](float v) { return std::cos(v); })
      .StaticMethod("Tan", [](float v) { return std::tan(v); })
      .StaticMethod("Asin", [](float v) { return std::asin(v); })
      .StaticMethod("Acos", [](float v) { return std::acos(v); })
      .StaticMethod("Atan", [](float v) { return std::atan(v); })
      .StaticMethod("Atan2", [](float y, float x) { return std::atan2(y, x); });
}

// A dictionary from text to scene object; a destroyed object reads as nil.
using GameObjectDictionary = std::map<std::string, Engine::Handle<Engine::GameObject>, std::less<>>;

void RegisterDictionary(Binding::LuaState& lua) {
  // Has the element type of the vector that Keys returns below.
  RegisterList<std::string>(lua, "Engine.Collections.StringList");
  using D = GameObjectDictionary;
  // The map's std::less<> comparison lets Get, ContainsKey and Remove search with a string_view
  // without building a string. Set overwrites an existing key, while Add refuses it.
  Class<D>(lua, "Engine.Collections.GameObjectDictionary")
      .StaticMethod("New", [] { return D{}; })
      .Property("Count", [](const D& self) { return static_cast<int>(self.size()); })
      .Method("Get",
              [](const D& self, std::string_view key) -> Engine::GameObject* {
                // Uses find rather than the index operator, which would insert an empty entry on a
                // miss and cannot be used on a const map.
                auto it = self.find(key);
                // A missing key and a destroyed object both come back as null. ContainsKey tells
                // them apart, since it looks only at the key.
                return it != self.end() ? it->second.Get() : nullptr;
              })
      .Method("Set",
              [](D& self, std::string key, Engine::GameObject* value) { self[std::move(key)] = value; })
      .Method("Add",
              [](D& self, std::string key, Engine::GameObject* value) {
                // Tests only the key, so an entry whose object has been destroyed still blocks Add
                // until it is removed or replaced through Set.
                if (self.contains(key))
                  throw Engine::ArgumentError("Add: the key '" + key + "' is already there");
                // The key is moved only after the check, because the error text above still needs
                // it.
                self.emplace(std::move(key), value);
              })
      .Method("ContainsKey", [](const D& self, std::string_view key) { return self.find(key) != self.end(); })
      .Method("Remove",
              [](D& self, std::string_view key) {
                // Finds first and erases by iterator, which works with a string_view key and also
                // tells whether there was anything to remove.
                auto it = self.find(key);
                if (it == self.end()) return false;
                self.erase(it);
                return true;
              })
      .Method("Clear", [](D& self) { self.clear(); })
      .Property("Keys", [](const D& self) {
        // Returns a copy in the map's sorted order, so a script can add or remove entries while
        // walking the keys.
        std::vector<std::string> keys;
        for (const auto& [key, value] : self) keys.push_back(key);
        return keys;
      });
}

int CollectGarbage(lua_State* L) {
  // Runs a full collection cycle before returning, so the script waits for it; nothing is pushed,
  // hence the 0 results.
  lua_gc(L, LUA_GCCOLLECT, 0);
  return 0;
}

int TotalMemory(lua_State* L) {
  // Lua reports its memory in two parts, whole kilobytes and the remaining bytes: 3 and 100 make 3
  // * 1024 + 100 = 3172. The cast comes before the multiplication so that the product is computed
  // as lua_Integer, not int, which would overflow at 2 GiB where lua_Integer is wider.
  const lua_Integer bytes =
      static_cast<lua_Integer>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
  lua_pushinteger(L, bytes);
  return 1;
}

// A Lua function as an enumerator: MoveNext calls it; a nil result ends the sequence, anything else
// becomes Current.
class LuaEnumerator {
 public:
  explicit LuaEnumerator(Binding::LuaFunction function) : m_function(std::move(function)) {}
  // Advances by one call of the function and reports whether Current holds a new value. Both
  // members are assigned after the call, so if it throws, the enumerator keeps its previous state.
  bool MoveNext() {
    // Once the end is seen the function is not called again, even if it would return values later.
    if (m_ended) return false;
    // The optional keeps nil, which ends the sequence, separate from every real value.
    std::optional<ScriptValue> next = m_function.Call<std::optional<ScriptValue>>();
    m_ended = !next.has_value();
    // At the end this resets Current to an empty ScriptValue, so the last element is not held on
    // to.
    m_current = next.value_or(ScriptValue{});
    return !m_ended;
  }
  // Before the first MoveNext this is a default ScriptValue. The reference is to the member
  // itself, which the next MoveNext overwrites.
  const ScriptValue& Current() const { return m_current; }

 private:
  Binding::LuaFunction m_function;
  ScriptValue m_current;
  bool m_ended = false;
};

void RegisterBaseLibrary(Binding::LuaState& lua) {
  struct GC {};
  // Registers the bare class under its name, with no typed members; the two raw functions are then
  // added to that name, as GetMask is to LayerMask.
  Class<GC>(lua, "Engine.GC");
  Registration::AddLuaFunction(lua, "Engine.GC", "Collect", &CollectGarbage);
  Registration::AddLuaFunction(lua, "Engine.GC", "GetTotalMemory", &TotalMemory);
  // New returns a shared_ptr, unlike the value types, which return by value. The enumerator
  // carries its position, so a copy would share the Lua function but not the ended flag or
  // Current.
  Class<LuaEnumerator>(lua, "Engine.LuaEnumerator")
      .StaticMethod(
          "New",
          [](Binding::LuaFunction function) { return std::make_shared<LuaEnumerator>(std::move(function)); })
      .Method("MoveNext", &LuaEnumerator::MoveNext)
      .Property("Current", &LuaEnumerator::Current);
}

}  // namespace

// The one entry point outside the unnamed namespace. Ray, LayerMask, RaycastHit and the result
// lists are registered before the colliders and the physics queries that use them. A new group
// needs its own call here, after any group whose types it names as a base.
void RegisterLibraries(Binding::LuaState& lua) {
  RegisterQueryTypes(lua);
  RegisterColliders(lua);
  RegisterPhysics(lua);
  RegisterAudio(lua);
  RegisterScenes(lua);
  RegisterResources(lua);
  RegisterSystemInfo(lua);
  RegisterVector2Int(lua);
  RegisterMathf(lua);
  RegisterDictionary(lua);
  RegisterBaseLibrary(lua);
}

}  // namespace HarlGame
