// Installing files into the bundle folder: a whole replacement with nothing left beside it, failures that
// leave the old file alone, plain file names, and a process killed at some instant while it installs.
#include "update/ResInstall.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ChildProcess.h"
#include "InstallVersions.h"

namespace UpdateTesting {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using HarlGame::ResInstall::InstallChecksumList;
using HarlGame::ResInstall::InstallFile;

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ResInstallTest : public ::testing::Test {
 protected:
  ResInstallTest()
      : folder(fs::temp_directory_path() /
               ("harl-resinstall-" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))) {
    fs::create_directories(folder);
  }
  ~ResInstallTest() override {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  std::string Path(const std::string& name) const { return (folder / name).string(); }

  fs::path folder;
  std::string error;
};

TEST(ResInstallNames, OnlyPlainFileNamesPass) {
  for (const char* name :
       {"a.abd", "0123456789abcdef0123456789abcdef", "Linux", "a..b.abd", ".hidden", "..."})
    EXPECT_TRUE(HarlGame::ResInstall::IsPlainFileName(name)) << name;
  for (const std::string& name :
       std::vector<std::string>{"", ".", "..", "../a.abd", "sub/a.abd", "/a.abd", "a.abd/", "sub\\a.abd",
                                "C:\\a.abd", std::string("a\0b", 3)})
    EXPECT_FALSE(HarlGame::ResInstall::IsPlainFileName(name)) << name;
}

TEST_F(ResInstallTest, ReplacesTheWholeFileAndLeavesNothingBesideIt) {
  std::ofstream(Path("b.abd"), std::ios::binary) << std::string(5000, 'x');
  const Bytes bundle = BundleVersion(1);
  ASSERT_TRUE(InstallFile(Path("b.abd"), bundle, error)) << error;
  EXPECT_EQ(ReadBytes(Path("b.abd")), bundle);
  ASSERT_TRUE(InstallFile(Path("empty"), {}, error)) << error;
  EXPECT_TRUE(ReadBytes(Path("empty")).empty());

  const auto list = ListVersion(2);
  ASSERT_TRUE(InstallChecksumList(Path("assetbundlemd5.txt.tmp"), list, error)) << error;
  const HarlGame::AssetBundles::AssetBundleMD5Infos back(ReadBytes(Path("assetbundlemd5.txt.tmp")));
  EXPECT_EQ(back.m_AssetBundleMD5.Keys(), list.m_AssetBundleMD5.Keys());
  EXPECT_EQ(back.GetAssetBundleMD5("bundle7.abd"), list.GetAssetBundleMD5("bundle7.abd"));

  EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"assetbundlemd5.txt.tmp", "b.abd", "empty"}));
}

TEST_F(ResInstallTest, AFailedInstallLeavesTheOldFileAlone) {
  EXPECT_FALSE(InstallFile(Path("missing/b.abd"), BundleVersion(1), error));
  EXPECT_NE(error.find(Path("missing/b.abd.installing")), std::string::npos) << error;
  EXPECT_FALSE(InstallChecksumList(Path("missing/assetbundlemd5.txt"), ListVersion(1), error));

  // A folder in the file's place cannot be replaced by a file.
  fs::create_directories(folder / "b.abd" / "inside");
  error.clear();
  EXPECT_FALSE(InstallFile(Path("b.abd"), BundleVersion(1), error));
  EXPECT_NE(error.find("cannot replace " + Path("b.abd")), std::string::npos) << error;
  EXPECT_FALSE(InstallChecksumList(Path("b.abd"), ListVersion(1), error));
  EXPECT_TRUE(fs::is_directory(folder / "b.abd" / "inside"));
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"b.abd"});
}

// A child process installs two versions of a bundle and of a checksum list in turn; it is killed after a
// varying number of installs, mostly in the middle of writing one. Whatever the instant, each file is a
// whole version.
TEST_F(ResInstallTest, AProcessKilledWhileInstallingLeavesTheOldOrTheNewFile) {
  const Bytes bundles[] = {BundleVersion(1), BundleVersion(2)};
  Bytes lists[2];
  for (int version = 1; version <= 2; ++version) {
    ListVersion(version).SerializeToFile(Path("reference"));
    lists[version - 1] = ReadBytes(Path("reference"));
  }
  const fs::path target = folder / "bundles";
  fs::create_directories(target);

  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    ChildProcess child({HARL_INSTALL_LOOP, target.string()});
    // At least one install, so both files exist; then the kill lands wherever the child has got to.
    for (int installs = 0; installs < 1 + round % 5; ++installs) ASSERT_EQ(child.ReadEvent(10000), 'i');
    child.Kill();
    EXPECT_TRUE(WIFSIGNALED(child.Wait()));

    const Bytes bundle = ReadBytes(target / "b.abd");
    EXPECT_TRUE(bundle == bundles[0] || bundle == bundles[1]) << bundle.size() << " bytes";
    const Bytes list = ReadBytes(target / "assetbundlemd5.txt");
    EXPECT_TRUE(list == lists[0] || list == lists[1]) << list.size() << " bytes";
  }
}

}  // namespace
}  // namespace UpdateTesting
