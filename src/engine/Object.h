#pragma once
// Engine objects and their lifetime.
//
// The engine owns every object: they are created through Object::Create<T> and live in one slot table until
// destroyed. Everyone else holds a Handle<T>, a (slot, generation) pair: when the object is gone the slot's
// generation moves on, so an old handle resolves to null instead of a dangling pointer ("null-equal").
// Destroy() defers the destruction to the end of the current frame; DestroyImmediate() does it at once.
// Raw pointers returned by Get() must not be kept past the call that obtained them.
//
// Thread rules: main thread only. Handles may be copied on any thread, but resolved only on the main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace Engine {

struct ObjectId {
  std::uint32_t slot = 0;  // 0 is never used, so a default id is null
  std::uint32_t generation = 0;
  bool operator==(const ObjectId&) const = default;
  explicit operator bool() const { return slot != 0; }
};

class Object {
 public:
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectId Id() const { return m_id; }
  const std::string& GetName() const { return m_name; }
  void SetName(std::string name) { m_name = std::move(name); }
  // The type's name for messages ("GameObject", "Transform", ...).
  virtual const char* TypeName() const { return "Object"; }

  // True once Destroy was requested; the object stays usable until the end of the frame.
  bool IsDestroyPending() const { return m_destroyPending; }

  template <class T, class... Args>
  static T* Create(Args&&... args) {
    static_assert(std::is_base_of_v<Object, T>);
    auto object = std::unique_ptr<T>(new T(std::forward<Args>(args)...));
    T* raw = object.get();
    Register(std::move(object));
    return raw;
  }

  // Deferred to the end of the frame. A null or already destroyed object is ignored.
  static void Destroy(Object* object);
  // Destroys now, calling the object's destruction callbacks.
  static void DestroyImmediate(Object* object);

  // Resolves an id; null when the object is gone.
  static Object* Resolve(ObjectId id);

 protected:
  Object() = default;
  explicit Object(std::string name) : m_name(std::move(name)) {}

  // Called once before the object leaves the slot table (components: OnDestroy; game objects: children
  // and components first). The object is still resolvable while it runs.
  virtual void OnObjectDestroy() {}

 private:
  friend class ObjectTable;
  static void Register(std::unique_ptr<Object> object);

  ObjectId m_id;
  std::string m_name;
  bool m_destroyPending = false;
  bool m_destroying = false;
};

// A liveness-checked reference to an engine object of type T.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  Handle(const T* object)
      : m_id(object ? object->Id() : ObjectId{}) {}  // NOLINT(google-explicit-constructor)
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Handle(const Handle<U>& other) : m_id(other.Id()) {}  // NOLINT(google-explicit-constructor)

  T* Get() const { return static_cast<T*>(Object::Resolve(m_id)); }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  ObjectId Id() const { return m_id; }

  // A destroyed object compares equal to null; two handles compare by identity.
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  template <class U>
  bool operator==(const Handle<U>& other) const {
    return (Get() == nullptr && other.Get() == nullptr) || m_id == other.Id();
  }

 private:
  ObjectId m_id;
};

template <class T, class U>
Handle<T> HandleCast(const Handle<U>& handle) {
  return Handle<T>(dynamic_cast<T*>(handle.Get()));
}

// The end-of-frame and shutdown steps of the engine loop.
namespace ObjectLifetime {
// Destroys every object whose destruction was requested during the frame.
void ProcessPendingDestroys();
// Number of live objects (for tests and leak checks).
std::size_t LiveCount();
// Destroys every object (shutdown, test isolation).
void DestroyAll();
}  // namespace ObjectLifetime

}  // namespace Engine
