#pragma once
// The one global dispatcher keyed by integers, offered to the scripts: the host adds no listeners to it and
// dispatches nothing on it. Main thread, like the scripts that use it.
#include <cstdint>

#include "core/EventDispatcher.h"

namespace HarlGame::Core {

class NetEventCenter : public EventDispatcher<std::int32_t> {
 public:
  // Created on first use.
  static NetEventCenter& instance() {
    static NetEventCenter center;
    return center;
  }

 private:
  NetEventCenter() = default;
};

}  // namespace HarlGame::Core
