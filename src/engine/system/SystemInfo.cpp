/*
 * Gathers facts about the machine from /sys, /etc, /proc and uname into one static record, filled
 * on first use. The getters hand out parts of that record and the setters overwrite them in place,
 * so a set value stays until Reset reads the system again. A source that cannot be read leaves a
 * fallback or an empty value, not an error.
 */
#include "engine/system/SystemInfo.h"

#include <sys/utsname.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

namespace Engine {

namespace {

struct Facts {
  std::string deviceModel;
  std::string identifier;
  std::string operatingSystem;
  std::string processorType;
  int processorCount = 1;
  int memoryMegabytes = 0;
};

// A file that cannot be opened gives an empty string, which Read uses as the sign to fall back.
std::string FirstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The value of the first "key<spaces>: value" line of a /proc file.
std::string ProcValue(const char* path, const std::string& key) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    // Compares only the start of the line, so the padding between key and colon does not matter:
    // "MemTotal:       16318620 kB" gives "16318620 kB".
    if (line.compare(0, key.size(), key) != 0) continue;
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const auto start = line.find_first_not_of(" \t", colon + 1);
    return start == std::string::npos ? std::string() : line.substr(start);
  }
  return {};
}

Facts Read() {
  Facts facts;
  facts.deviceModel = FirstLine("/sys/devices/virtual/dmi/id/product_name");
  if (facts.deviceModel.empty()) facts.deviceModel = "PC";
  facts.identifier = FirstLine("/etc/machine-id");
  if (facts.identifier.empty()) facts.identifier = "n/a";
  utsname name{};
  facts.operatingSystem = uname(&name) == 0 ? std::string(name.sysname) + " " + name.release : "Linux";
  facts.processorType = ProcValue("/proc/cpuinfo", "model name");
  // hardware_concurrency may return 0 when the count is unknown; callers get at least 1.
  facts.processorCount = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::istringstream memory(ProcValue("/proc/meminfo", "MemTotal"));  // "16318620 kB"
  long kilobytes = 0;
  memory >> kilobytes;
  // 16318620 kB gives 15936 MB, rounded down. Without a MemTotal line nothing is parsed and the
  // size stays 0.
  facts.memoryMegabytes = static_cast<int>(kilobytes / 1024);
  return facts;
}

Facts& State() {
  static Facts facts = Read();
  return facts;
}

}  // namespace

const std::string& SystemInfo::deviceModel() {
  return State().deviceModel;
}
const std::string& SystemInfo::deviceUniqueIdentifier() {
  return State().identifier;
}
const std::string& SystemInfo::operatingSystem() {
  return State().operatingSystem;
}
const std::string& SystemInfo::processorType() {
  return State().processorType;
}
int SystemInfo::processorCount() {
  return State().processorCount;
}
int SystemInfo::systemMemorySize() {
  return State().memoryMegabytes;
}
void SystemInfo::SetDeviceModel(std::string model) {
  State().deviceModel = std::move(model);
}
void SystemInfo::SetSystemMemorySize(int megabytes) {
  State().memoryMegabytes = megabytes;
}
void SystemInfo::Reset() {
  // Assigns into the same record, so references returned earlier remain valid but show the new
  // text.
  State() = Read();
}

}  // namespace Engine
