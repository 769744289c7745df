#pragma once
// The list of live behaviours in creation order, and the guard around every engine callback: an exception
// escaping a callback is written to the error channel and the frame goes on. Used by the frame loop and the
// component classes; not part of the engine's public surface.
#include <exception>
#include <string_view>
#include <vector>

#include "engine/Object.h"

namespace Engine {

class Behaviour;

namespace Lifecycle {

void Track(Behaviour* behaviour);
// The live behaviours, in creation order.
std::vector<Handle<Behaviour>> Snapshot();
void StopRoutinesOf(const Behaviour* behaviour);
void ReportException(const Object* object, std::string_view callback, std::string_view what);
void Clear();

template <class F>
void Call(const Object* object, std::string_view callback, F&& function) {
  try {
    function();
  } catch (const std::exception& e) {
    ReportException(object, callback, e.what());
  } catch (...) {
    ReportException(object, callback, "unknown error");
  }
}

}  // namespace Lifecycle
}  // namespace Engine
