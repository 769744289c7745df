#pragma once
// One pool of idle objects per type T, the singleton ObjectPool<T>::instance(). Alloc reuses the object
// given back last (or makes a new one) and calls its InitFromPool; Free calls Destroy and keeps it. The pool
// has no size limit. Ownership moves with the object, so an object cannot be given back twice.
// Not synchronised: main thread only.
#include <concepts>
#include <memory>
#include <utility>
#include <vector>

#include "core/IPoolObject.h"
#include "core/Singleton.h"

namespace HarlGame::Core {

template <class T>
class ObjectPool : public Singleton<ObjectPool<T>> {
 public:
  std::unique_ptr<T> Alloc() {
    static_assert(std::derived_from<T, IPoolObject> && std::default_initializable<T>,
                  "pooled types implement IPoolObject and have a parameterless constructor");
    std::unique_ptr<T> obj;
    if (m_objPool.empty()) {
      obj = std::make_unique<T>();
    } else {
      obj = std::move(m_objPool.back());
      m_objPool.pop_back();
    }
    obj->InitFromPool();
    return obj;
  }

  // A null object is ignored.
  void Free(std::unique_ptr<T> obj) {
    if (!obj) return;
    obj->Destroy();
    m_objPool.push_back(std::move(obj));
  }

 private:
  std::vector<std::unique_ptr<T>> m_objPool;  // the last one is handed out first
};

}  // namespace HarlGame::Core
