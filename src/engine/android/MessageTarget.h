#pragma once
// A component that receives messages sent to its scene object by name (AndroidBridge::SendMessage): a
// method name and one string argument. Main thread only.
#include <string>
#include <string_view>

namespace Engine {

class MessageTarget {
 public:
  // Handles `method` and returns true, or returns false when this component has no such method.
  virtual bool ReceiveMessage(std::string_view method, const std::string& argument) = 0;

 protected:
  ~MessageTarget() = default;
};

}  // namespace Engine
