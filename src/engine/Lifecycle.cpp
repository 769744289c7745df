/*
 * Keeps one list of handles to the tracked behaviours, appended by Track and copied out by
 * Snapshot, and turns exceptions caught by Call into console messages.
 */
#include "engine/Lifecycle.h"

#include <algorithm>
#include <string>

#include "engine/Component.h"
#include "engine/Console.h"
#include "engine/Routine.h"

namespace Engine::Lifecycle {

namespace {
std::vector<Handle<Behaviour>>& Tracked() {
  static std::vector<Handle<Behaviour>> tracked;
  return tracked;
}
}  // namespace

void Track(Behaviour* behaviour) {
  Tracked().emplace_back(behaviour);
}

std::vector<Handle<Behaviour>> Snapshot() {
  auto& tracked = Tracked();
  // Handles whose behaviour is gone are dropped here, and the rest keep their order. The caller
  // gets a copy, so tracking more behaviours during a walk does not disturb it.
  std::erase_if(tracked, [](const Handle<Behaviour>& handle) { return handle.Get() == nullptr; });
  return tracked;
}

void StopRoutinesOf(const Behaviour* behaviour) {
  Routines::StopAllOf(behaviour);
}

void ReportException(const Object* object, std::string_view callback, std::string_view what) {
  std::string text;
  if (object != nullptr) {
    text += object->TypeName();
    text += '.';
  }
  text += callback;
  text += ": ";
  text += what;
  Console::Write(LogType::Exception, text);
}

void Clear() {
  Tracked().clear();
}

}  // namespace Engine::Lifecycle
