#include "engine/Object.h"

#include <vector>

namespace Engine {

// The slot table that owns every engine object. Slot 0 is reserved so that a zero id is null.
class ObjectTable {
 public:
  // Never destroyed: handles held in static storage may still be resolved while the process exits.
  static ObjectTable& Instance() {
    static ObjectTable* table = new ObjectTable();
    return *table;
  }

  void Add(std::unique_ptr<Object> object) {
    std::uint32_t slot;
    if (!m_free.empty()) {
      slot = m_free.back();
      m_free.pop_back();
    } else {
      slot = static_cast<std::uint32_t>(m_slots.size());
      m_slots.emplace_back();
    }
    Slot& entry = m_slots[slot];
    object->m_id = ObjectId{slot, entry.generation};
    entry.object = std::move(object);
  }

  Object* Resolve(ObjectId id) const {
    if (id.slot == 0 || id.slot >= m_slots.size()) return nullptr;
    const Slot& entry = m_slots[id.slot];
    return entry.generation == id.generation ? entry.object.get() : nullptr;
  }

  void DestroyNow(Object* object) {
    if (object == nullptr || object->m_destroying) return;
    object->m_destroying = true;
    object->OnObjectDestroy();
    Slot& entry = m_slots[object->m_id.slot];
    ++entry.generation;  // from here on every handle to it resolves to null
    std::unique_ptr<Object> dying = std::move(entry.object);
    m_free.push_back(object->m_id.slot);
    dying.reset();
  }

  void RequestDestroy(Object* object) {
    if (object == nullptr || object->m_destroyPending || object->m_destroying) return;
    object->m_destroyPending = true;
    m_pending.push_back(object->m_id);
  }

  void ProcessPending() {
    // Destroying may request more destruction (a component destroying another in OnDestroy); those run too.
    while (!m_pending.empty()) {
      std::vector<ObjectId> batch;
      batch.swap(m_pending);
      for (ObjectId id : batch) DestroyNow(Resolve(id));
    }
  }

  std::size_t LiveCount() const {
    std::size_t count = 0;
    for (const Slot& entry : m_slots) count += entry.object ? 1 : 0;
    return count;
  }

  void DestroyAll() {
    m_pending.clear();
    for (std::size_t i = 1; i < m_slots.size(); ++i) {
      if (m_slots[i].object) DestroyNow(m_slots[i].object.get());
    }
  }

 private:
  ObjectTable() { m_slots.emplace_back(); }

  struct Slot {
    std::unique_ptr<Object> object;
    std::uint32_t generation = 1;
  };
  std::vector<Slot> m_slots;
  std::vector<std::uint32_t> m_free;
  std::vector<ObjectId> m_pending;
};

Object::~Object() = default;

void Object::Register(std::unique_ptr<Object> object) {
  ObjectTable::Instance().Add(std::move(object));
}
void Object::Destroy(Object* object) {
  ObjectTable::Instance().RequestDestroy(object);
}
void Object::DestroyImmediate(Object* object) {
  ObjectTable::Instance().DestroyNow(object);
}
Object* Object::Resolve(ObjectId id) {
  return ObjectTable::Instance().Resolve(id);
}

namespace ObjectLifetime {
void ProcessPendingDestroys() {
  ObjectTable::Instance().ProcessPending();
}
std::size_t LiveCount() {
  return ObjectTable::Instance().LiveCount();
}
void DestroyAll() {
  ObjectTable::Instance().DestroyAll();
}
}  // namespace ObjectLifetime

}  // namespace Engine
