// `harlpack bundles build` run again on the same output folder: only the bundles whose sources changed are
// written again, the bundles no source makes any more are removed (files of others are left), the result is
// the same as a clean build, and a long build says how far it is.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "ToolRun.h"
#include "assets/Utility.h"

namespace ToolTests {
namespace {

namespace fs = std::filesystem;
using HarlGame::AssetBundles::Utility;

// A rewritten bundle is a new file renamed over the old one, so its inode tells whether it was written.
ino_t InodeOf(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

std::map<std::string, std::string> FilesOf(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
  }
  return files;
}

class IncrementalBuild : public ::testing::Test {
 protected:
  RunResult Build(const fs::path& out, const std::string& flags = "") const {
    return RunCommand(kHarlpack + "bundles build " + Quoted(scratch.Root() / "src") + " " + Quoted(out) +
                      " --platform linux " + flags);
  }
  fs::path Out() const { return scratch.Root() / "out"; }
  void ExpectSameAsACleanBuild(const std::string& name) const {
    ASSERT_EQ(Build(scratch.Root() / name).exitCode, 0);
    auto built = FilesOf(Out());
    auto clean = FilesOf(scratch.Root() / name);
    EXPECT_EQ(built.erase(".harlpack-build.json"), 1u);
    clean.erase(".harlpack-build.json");
    EXPECT_EQ(built, clean);
  }
  fs::path BundleFile(const std::string& plain) const { return Out() / Utility::abNameEncrypt(plain); }
  ScratchFolder scratch;
};

TEST_F(IncrementalBuild, RewritesOnlyChangedBundlesAndRemovesItsOwnStaleOnes) {
  scratch.Write("src/Tables/Motd.txt", "hello");
  scratch.Write("src/Screens/Login.json", "{}");
  scratch.Write("src/Screens/.bundledeps", "Tables/Motd\n");
  scratch.Write("src/Old/Thing.txt", "soon gone");
  RunResult run = Build(Out());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("3 bundles (3 assets) in " + Out().generic_string() + ": 3 built, 0 unchanged"),
            std::string::npos)
      << run.output;
  const ino_t screens = InodeOf(BundleFile("screens.abd"));
  const ino_t tables = InodeOf(BundleFile("tables.abd"));
  ASSERT_NE(screens, 0u);
  ASSERT_NE(tables, 0u);

  // An edit rebuilds its bundle alone; the output is what a clean build of the same sources gives.
  scratch.Write("src/Tables/Motd.txt", "hello, again");
  run = Build(Out());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find(": 1 built, 2 unchanged, 0 removed"), std::string::npos) << run.output;
  EXPECT_EQ(InodeOf(BundleFile("screens.abd")), screens);
  EXPECT_NE(InodeOf(BundleFile("tables.abd")), tables);
  ExpectSameAsACleanBuild("clean1");

  // Dependencies live in the manifest, which is always written whole; a file the builder did not write is
  // left alone.
  scratch.Write("src/Screens/.bundledeps", "");
  scratch.Write(Out().lexically_relative(scratch.Root()) / "notes.txt", "mine");
  fs::remove_all(scratch.Root() / "src/Old");
  run = Build(Out());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("removed " + Utility::abNameEncrypt("old.abd")), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("2 bundles (2 assets) in " + Out().generic_string() +
                            ": 0 built, 2 unchanged, 1 removed"),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(fs::exists(BundleFile("old.abd")));
  EXPECT_TRUE(fs::exists(Out() / "notes.txt"));
  fs::remove(Out() / "notes.txt");
  ExpectSameAsACleanBuild("clean2");

  // Other settings make other files: everything is built again and the old names go.
  run = Build(Out(), "--plain-names");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find(": 2 built, 0 unchanged, 2 removed"), std::string::npos) << run.output;
  EXPECT_TRUE(fs::exists(Out() / "screens.abd"));
  EXPECT_FALSE(fs::exists(BundleFile("screens.abd")));
}

TEST_F(IncrementalBuild, ABundleWhoseFileWentMissingIsBuiltAgain) {
  scratch.Write("src/Tables/Motd.txt", "hello");
  ASSERT_EQ(Build(Out()).exitCode, 0);
  fs::remove(BundleFile("tables.abd"));
  const RunResult run = Build(Out());
  EXPECT_NE(run.output.find(": 1 built, 0 unchanged"), std::string::npos) << run.output;
  EXPECT_TRUE(fs::exists(BundleFile("tables.abd")));
}

TEST_F(IncrementalBuild, ALongBuildReportsItsProgressAndAnUnchangedOneStaysQuiet) {
  for (int i = 0; i < 60; ++i) scratch.Write("src/F" + std::to_string(i) + "/A.txt", std::to_string(i));
  RunResult run = Build(Out());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("converted 50 of 60 bundles\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("converted 60 of 60 bundles\n"), std::string::npos) << run.output;
  run = Build(Out());
  EXPECT_EQ(run.output.find("converted"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(": 0 built, 60 unchanged"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace ToolTests
