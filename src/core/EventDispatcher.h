#pragma once
// Keyed publish/subscribe base class.
//
// Listeners register a delegate under a key; a dispatch calls, in list order, every delegate of that key
// whose shape (zero to four typed arguments) is the dispatch's. A listener of another shape is reported
// with "Invalid event data type: {0}" through Logger::Fatal, which raises by default and so ends the
// dispatch there; with FATAL off the listener is skipped.
//
// Listeners may add and remove listeners, themselves included, while a dispatch of the same key runs:
//   - a removal during the dispatch only marks the entry deleted; marked entries are still called by the
//     running dispatch if they stand after the remover, and are dropped when a dispatch of that key
//     completes (CheckDelayDetete);
//   - adding a marked listener again clears the mark (WARNING "AddEvent hashId deleted, repeat add: {0}");
//   - an entry appended during the dispatch is first called by the next dispatch.
// Outside a dispatch a removal takes effect at once. Adding a listener that is already registered under
// the key is a FATAL "AddEvent hashId repeated: {0}"; the list never holds one listener twice.
//
// Nothing here catches errors: an error from a listener leaves the dispatch at once, and the key then stays
// in m_processEevent, so later removals under it are deferred until a dispatch of it completes.
//
// Keys are never erased once they have had a listener, so a key's list stays put in the map while it is
// dispatched. A dispatch stops early if the list shrinks under it (a nested dispatch of the same key that
// dropped marked entries, or DestroyAllEventListener called from a listener).
//
// Owners are identities only (`this` of whoever registered); the dispatcher never dereferences them.
//
// Thread rules: no lock and no thread affinity; one dispatcher must not be used from two threads at once.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Logger.h"
#include "engine/Delegate.h"

namespace HarlGame::Core {

template <class K>
class EventDispatcher {
 public:
  // A registered callback of any of the five shapes. Two are the same listener when their delegates are.
  class EventCallback {
   public:
    template <class... Args>
    explicit EventCallback(Engine::Delegate<void(Args...)> delegate)
        : m_identity(delegate.Identity()),
          m_shape(&typeid(void(Args...))),
          m_delegate(std::make_shared<const Engine::Delegate<void(Args...)>>(std::move(delegate))) {}

    bool IsSameListener(const EventCallback& other) const { return m_identity == other.m_identity; }

    // The delegate when it has exactly this shape, else null. Shared so that a call survives the entry.
    template <class... Args>
    std::shared_ptr<const Engine::Delegate<void(Args...)>> As() const {
      if (*m_shape != typeid(void(Args...))) return nullptr;
      return std::static_pointer_cast<const Engine::Delegate<void(Args...)>>(m_delegate);
    }

   private:
    Engine::DelegateIdentity m_identity;
    const std::type_info* m_shape;
    std::shared_ptr<const void> m_delegate;
  };

  struct EventListenerInfo {
    EventCallback callback;
    const void* owner = nullptr;
    bool deleted = false;
  };

  EventDispatcher() = default;
  virtual ~EventDispatcher() = default;
  EventDispatcher(const EventDispatcher&) = delete;
  EventDispatcher& operator=(const EventDispatcher&) = delete;

  void AddEventListener(const K& eventHashId, Engine::Delegate<void()> eventCallback,
                        const void* owner = nullptr) {
    AddEventListenerImp(eventHashId, EventCallback(std::move(eventCallback)), owner);
  }
  template <class T>
  void AddEventListener(const K& eventHashId, Engine::Delegate<void(T)> eventCallback,
                        const void* owner = nullptr) {
    AddEventListenerImp(eventHashId, EventCallback(std::move(eventCallback)), owner);
  }
  template <class T, class U>
  void AddEventListener(const K& eventHashId, Engine::Delegate<void(T, U)> eventCallback,
                        const void* owner = nullptr) {
    AddEventListenerImp(eventHashId, EventCallback(std::move(eventCallback)), owner);
  }
  template <class T, class U, class V>
  void AddEventListener(const K& eventHashId, Engine::Delegate<void(T, U, V)> eventCallback,
                        const void* owner = nullptr) {
    AddEventListenerImp(eventHashId, EventCallback(std::move(eventCallback)), owner);
  }
  template <class T, class U, class V, class S>
  void AddEventListener(const K& eventHashId, Engine::Delegate<void(T, U, V, S)> eventCallback,
                        const void* owner = nullptr) {
    AddEventListenerImp(eventHashId, EventCallback(std::move(eventCallback)), owner);
  }

  void RemoveEventListener(const K& eventHashId, Engine::Delegate<void()> eventCallback) {
    RemoveEventListenerImp(eventHashId, EventCallback(std::move(eventCallback)));
  }
  template <class T>
  void RemoveEventListener(const K& eventHashId, Engine::Delegate<void(T)> eventCallback) {
    RemoveEventListenerImp(eventHashId, EventCallback(std::move(eventCallback)));
  }
  template <class T, class U>
  void RemoveEventListener(const K& eventHashId, Engine::Delegate<void(T, U)> eventCallback) {
    RemoveEventListenerImp(eventHashId, EventCallback(std::move(eventCallback)));
  }
  template <class T, class U, class V>
  void RemoveEventListener(const K& eventHashId, Engine::Delegate<void(T, U, V)> eventCallback) {
    RemoveEventListenerImp(eventHashId, EventCallback(std::move(eventCallback)));
  }
  template <class T, class U, class V, class S>
  void RemoveEventListener(const K& eventHashId, Engine::Delegate<void(T, U, V, S)> eventCallback) {
    RemoveEventListenerImp(eventHashId, EventCallback(std::move(eventCallback)));
  }

  // The argument types are the dispatch's shape and must match the listeners' exactly: to reach a
  // Delegate<void(std::string)> listener with a literal, write DispatchEvent<std::string>(key, "text").
  void DispatchEvent(const K& eventId) { Dispatch<>(eventId); }
  template <class T>
  void DispatchEvent(const K& eventId, T data) {
    Dispatch<T>(eventId, data);
  }
  template <class T, class U>
  void DispatchEvent(const K& eventId, T dataT, U dataU) {
    Dispatch<T, U>(eventId, dataT, dataU);
  }
  template <class T, class U, class V>
  void DispatchEvent(const K& eventId, T dataT, U dataU, V dataV) {
    Dispatch<T, U, V>(eventId, dataT, dataU, dataV);
  }
  template <class T, class U, class V, class S>
  void DispatchEvent(const K& eventId, T dataT, U dataU, V dataV, S dataS) {
    Dispatch<T, U, V, S>(eventId, dataT, dataU, dataV, dataS);
  }

  // Removes the owner's listeners under every key: marked under a key being dispatched, otherwise dropped at
  // once by moving the list's last entry into the gap (the remaining order changes).
  void RemoveAllListenerByOwner(const void* owner) {
    for (auto& [key, list] : m_dictAllEventListener) {
      if (list.empty()) continue;
      const bool processing = IsProcessing(key);
      bool marked = false;
      for (std::size_t i = 0; i < list.size();) {
        if (list[i].owner != owner) {
          ++i;
        } else if (processing) {
          list[i].deleted = true;
          marked = true;
          ++i;
        } else {
          SwapRemove(list, i);
        }
      }
      if (marked) AddDelayDelete(key);
    }
  }

  // Empties every key's list (the keys stay) and forgets running dispatches and pending drops.
  void DestroyAllEventListener() {
    for (auto& entry : m_dictAllEventListener) entry.second.clear();
    m_processEevent.clear();
    m_delayDeleteEvent.clear();
  }

 protected:
  void RemoveEventListenerImp(const K& eventHashId, const EventCallback& listener) {
    auto found = m_dictAllEventListener.find(eventHashId);
    if (found == m_dictAllEventListener.end()) return;
    auto& list = found->second;
    if (IsProcessing(eventHashId)) {
      for (auto& entry : list) {
        if (entry.callback.IsSameListener(listener)) {
          entry.deleted = true;
          AddDelayDelete(eventHashId);
          break;
        }
      }
      return;
    }
    std::erase_if(list,
                  [&](const EventListenerInfo& entry) { return entry.callback.IsSameListener(listener); });
  }

  std::unordered_map<K, std::vector<EventListenerInfo>> m_dictAllEventListener;
  std::vector<K> m_processEevent;     // keys being dispatched, innermost last
  std::vector<K> m_delayDeleteEvent;  // keys with entries marked deleted, each once

 private:
  void AddEventListenerImp(const K& eventHashId, EventCallback listener, const void* owner) {
    auto& list = m_dictAllEventListener[eventHashId];
    auto found = std::find_if(list.begin(), list.end(), [&](const EventListenerInfo& entry) {
      return entry.callback.IsSameListener(listener);
    });
    if (found == list.end()) {
      list.push_back(EventListenerInfo{std::move(listener), owner, false});
    } else if (found->deleted) {
      found->deleted = false;
      Logger::Warning("AddEvent hashId deleted, repeat add: {0}", eventHashId);
    } else {
      Logger::Fatal("AddEvent hashId repeated: {0}", eventHashId);
    }
  }

  template <class... Args>
  void Dispatch(const K& eventId, const Args&... args) {
    auto found = m_dictAllEventListener.find(eventId);
    if (found == m_dictAllEventListener.end()) return;
    auto& list = found->second;
    m_processEevent.push_back(eventId);
    const std::size_t count = list.size();
    for (std::size_t i = 0; i < count && i < list.size(); ++i) {
      auto callback = list[i].callback.template As<Args...>();
      if (!callback) {
        Logger::Fatal("Invalid event data type: {0}", eventId);
        continue;
      }
      (*callback)(args...);
    }
    if (!m_processEevent.empty()) m_processEevent.pop_back();
    CheckDelayDetete(eventId);
  }

  bool IsProcessing(const K& key) const {
    return std::find(m_processEevent.begin(), m_processEevent.end(), key) != m_processEevent.end();
  }

  void AddDelayDelete(const K& eventId) {
    if (std::find(m_delayDeleteEvent.begin(), m_delayDeleteEvent.end(), eventId) ==
        m_delayDeleteEvent.end()) {
      m_delayDeleteEvent.push_back(eventId);
    }
  }

  void CheckDelayDetete(const K& eventId) {
    auto pending = std::find(m_delayDeleteEvent.begin(), m_delayDeleteEvent.end(), eventId);
    if (pending == m_delayDeleteEvent.end()) return;
    auto found = m_dictAllEventListener.find(eventId);
    if (found != m_dictAllEventListener.end()) {
      auto& list = found->second;
      for (std::size_t i = 0; i < list.size();) {
        if (list[i].deleted) {
          SwapRemove(list, i);
        } else {
          ++i;
        }
      }
    }
    m_delayDeleteEvent.erase(pending);
  }

  static void SwapRemove(std::vector<EventListenerInfo>& list, std::size_t index) {
    if (index + 1 != list.size()) list[index] = std::move(list.back());
    list.pop_back();
  }
};

}  // namespace HarlGame::Core
