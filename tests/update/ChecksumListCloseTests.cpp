// A checksum list whose file cannot be closed is not installed: closing writes what is still buffered, so
// a failing close may have lost the list's end. This program stands in for the C library's fclose (through
// which the standard file streams close their files) so that a test can make closing fail; it is a program
// of its own so no other test runs with the stand-in.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "assets/AssetBundleMD5Infos.h"
#include "update/ResInstall.h"

namespace {

std::atomic<bool> g_failClose{false};

}  // namespace

extern "C" int fclose(FILE* stream) {
  using Fclose = int (*)(FILE*);
  static const auto real = reinterpret_cast<Fclose>(dlsym(RTLD_NEXT, "fclose"));
  const int result = real(stream);
  if (result == 0 && g_failClose.load()) {
    errno = EIO;
    return EOF;
  }
  return result;
}

namespace {

namespace fs = std::filesystem;

TEST(ChecksumListClose, AListWhoseCloseFailsIsAnErrorAndLeavesTheOldFile) {
  const fs::path folder =
      fs::temp_directory_path() /
      ("harl-close-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(folder);
  const std::string path = (folder / "assetbundlemd5.txt").string();
  std::ofstream(path, std::ios::binary) << "old list";
  HarlGame::AssetBundles::AssetBundleMD5Infos list;
  list.AddAssetBundleMD5("a.abd", "0123456789abcdef0123456789abcdef", 42);

  std::string error;
  g_failClose = true;
  const bool installed = HarlGame::ResInstall::InstallChecksumList(path, list, error);
  g_failClose = false;

  EXPECT_FALSE(installed);
  EXPECT_NE(error.find("cannot write the checksum list '" + path + ".installing'"), std::string::npos)
      << error;
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "old list");
  EXPECT_FALSE(fs::exists(path + ".installing"));
  EXPECT_TRUE(HarlGame::ResInstall::InstallChecksumList(path, list, error)) << error;
  fs::remove_all(folder);
}

}  // namespace
