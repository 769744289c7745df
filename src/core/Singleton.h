#pragma once
// The plain-object singleton: the one T, created through T's parameterless constructor on the first call of
// instance() and kept until the process ends. T may keep its constructor private and befriend
// Singleton<T>. No lock: main thread only.
#include <memory>

namespace HarlGame::Core {

template <class T>
class Singleton {
 public:
  static T& instance() {
    if (!m_instance) m_instance.reset(new T());
    return *m_instance;
  }

 protected:
  Singleton() = default;
  ~Singleton() = default;

  static inline std::unique_ptr<T> m_instance;
};

}  // namespace HarlGame::Core
