#pragma once
// A multicast event: listeners are delegates, added in order and removed by delegate equality.
// Invoke calls a snapshot, so listeners may add or remove listeners (themselves included) while it runs.
// Main thread only, like the objects that own events.
#include <algorithm>
#include <vector>

#include "engine/Delegate.h"

namespace Engine {

template <class... Args>
class Event {
 public:
  using Listener = Delegate<void(Args...)>;

  void AddListener(Listener listener) { m_listeners.push_back(std::move(listener)); }

  // Removes the most recently added equal listener, as multicast removal does.
  void RemoveListener(const Listener& listener) {
    auto it = std::find(m_listeners.rbegin(), m_listeners.rend(), listener);
    if (it != m_listeners.rend()) m_listeners.erase(std::next(it).base());
  }

  void RemoveAllListeners() { m_listeners.clear(); }
  bool Empty() const { return m_listeners.empty(); }
  std::size_t Count() const { return m_listeners.size(); }

  void Invoke(Args... args) const {
    const std::vector<Listener> snapshot = m_listeners;
    for (const auto& listener : snapshot) listener(args...);
  }

 private:
  std::vector<Listener> m_listeners;
};

}  // namespace Engine
