#pragma once
// Facts about the device, read once from the operating system: model, memory, processors, system name.
// Each can be set, so that the host (and tests) can describe the phone it stands in for. Main thread only.
#include <string>

namespace Engine {

class SystemInfo {
 public:
  static const std::string& deviceModel();
  static const std::string& deviceUniqueIdentifier();
  static const std::string& operatingSystem();
  static const std::string& processorType();
  static int processorCount();
  static int systemMemorySize();  // megabytes

  static void SetDeviceModel(std::string model);
  static void SetSystemMemorySize(int megabytes);
  // Back to what the operating system says (test isolation).
  static void Reset();
};

}  // namespace Engine
