// The device facts against what this machine's own files say, and the overrides a host sets.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

#include "engine/system/SystemInfo.h"

namespace {

using Engine::SystemInfo;

TEST(SystemInfo, ReadsTheMachineAndTakesOverrides) {
  // Overrides are shared by the whole process, so the test clears them before reading the
  // machine's own facts.
  SystemInfo::Reset();
  EXPECT_EQ(SystemInfo::processorCount(), static_cast<int>(std::thread::hardware_concurrency()));
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  long kilobytes = 0;
  // The first line of /proc/meminfo holds a label, a number and a unit. The label is asserted
  // before the number is used.
  meminfo >> key >> kilobytes;
  ASSERT_EQ(key, "MemTotal:");
  // Integer division drops the remainder: 2047 kilobytes would count as 1.
  EXPECT_EQ(SystemInfo::systemMemorySize(), kilobytes / 1024);
  EXPECT_EQ(SystemInfo::operatingSystem().rfind("Linux ", 0), 0u);
  EXPECT_FALSE(SystemInfo::deviceModel().empty());

  SystemInfo::SetDeviceModel("Phone X");
  SystemInfo::SetSystemMemorySize(3072);
  EXPECT_EQ(SystemInfo::deviceModel(), "Phone X");
  EXPECT_EQ(SystemInfo::systemMemorySize(), 3072);
  SystemInfo::Reset();
  EXPECT_NE(SystemInfo::deviceModel(), "Phone X");
}

}  // namespace
