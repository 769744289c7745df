// The commit of a staged resource update: by moving file after file or by exchanging the whole folder,
// whichever moves fewer files, and every state a kill can leave either in: whatever step was reached, the
// next start's FinishPendingCommit leaves exactly the new version in the bundle folder and nothing beside it.
#include "update/ResStaging.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>

#include "ResDownloadFixture.h"

namespace UpdateTesting {
namespace {

using Files = std::map<std::string, std::string>;  // name -> content

class ResStagingTest : public ResDownloadTest {
 protected:
  // The old version (keep.abd is one the update leaves as it is), and what the update moves.
  const Files oldVersion{{"a.abd", "a1"},
                         {"b.abd", "b1"},
                         {"keep.abd", "keep1"},
                         {"Linux", "manifest1"},
                         {"assetbundlemd5.txt", "list1"}};
  const Files moved{{"a.abd", "a2"},
                    {"b.abd", "b2"},
                    {"n.abd", "n2"},
                    {"Linux", "manifest2"},
                    {"assetbundlemd5.txt", "list2"}};

  fs::path Old() const { return persistent / "Linux.old"; }
  fs::path Record() const { return HarlGame::ResStaging::CommitRecordPath(); }

  Files NewVersion() const {
    Files files = moved;
    files["keep.abd"] = "keep1";
    return files;
  }
  std::vector<std::string> MovedNames() const {
    std::vector<std::string> names;
    for (const auto& [name, content] : moved) names.push_back(name);
    return names;
  }
  static void Write(const fs::path& into, const Files& files) {
    fs::create_directories(into);
    for (const auto& [name, content] : files) std::ofstream(into / name, std::ios::binary) << content;
  }
  static Files Read(const fs::path& from) {
    Files files;
    for (const auto& entry : fs::directory_iterator(from)) {
      if (entry.is_directory()) {
        files[entry.path().filename().string() + "/"] = "(folder)";
        continue;
      }
      const Bytes bytes = ReadBytes(entry.path());
      files[entry.path().filename().string()] = std::string(bytes.begin(), bytes.end());
    }
    return files;
  }
  static ino_t Inode(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
  }
  // The old version as installed, with the progress list of the download that staged the update.
  void InstallOld(const fs::path& into) const {
    Write(into, oldVersion);
    Write(into, {{"assetbundlemd5.txt.tmp", "progress"}});
  }
  void WriteRecord() const {
    AssetBundleMD5Infos record;
    for (const std::string& name : MovedNames()) record.AddAssetBundleMD5(name, "", 0);
    record.SerializeToFile(Record().string());
  }
  void ExpectOnlyTheNewVersion(const Files& expected) const {
    EXPECT_EQ(Read(External()), expected);
    EXPECT_FALSE(fs::exists(Staging()));
    EXPECT_FALSE(fs::exists(Old()));
    EXPECT_FALSE(fs::exists(Record()));
  }
};

TEST_F(ResStagingTest, ACommitMovesFileByFileOrExchangesTheFolderWhicheverMovesFewer) {
  const Files manyThatStay{
      {"k1.abd", "k"}, {"k2.abd", "k"}, {"k3.abd", "k"}, {"k4.abd", "k"}, {"k5.abd", "k"}};
  const struct {
    const char* name;
    std::function<void()> extra;  // more in the old folder, or less
    bool exchanged;
  } cases[] = {
      {"one file stays, five move: exchanged", [] {}, true},
      {"a first download into an empty folder: exchanged", [&] { fs::remove_all(External()); }, true},
      {"six files stay: moved one by one", [&] { Write(External(), manyThatStay); }, false},
      // A folder cannot be linked into the new one.
      {"a folder stays: moved one by one", [&] { fs::create_directories(External() / "sub" / "in"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(External());
    InstallOld(External());
    c.extra();
    fs::create_directories(External());
    Write(External(), {{"assetbundlemd5.txt.tmp", "progress"}});
    Files expected = Read(External());
    expected.erase("assetbundlemd5.txt.tmp");
    for (const auto& [name, content] : moved) expected[name] = content;
    Write(Staging(), moved);
    Write(Staging(), {{"unrecorded.abd", "written ahead of a failure"}});
    const ino_t folderBefore = Inode(External());

    std::string error;
    ASSERT_TRUE(HarlGame::ResStaging::Commit(MovedNames(), error)) << error;

    EXPECT_EQ(Inode(External()) != folderBefore, c.exchanged);
    ExpectOnlyTheNewVersion(expected);
  }
}

// Each state a kill can leave a commit in once its record exists, built by hand.
TEST_F(ResStagingTest, TheNextStartFinishesACommitFromAnyStepItReached) {
  const auto staged = [&](std::initializer_list<const char*> names) {
    Files files;
    for (const char* name : names) files[name] = moved.at(name);
    return files;
  };
  const struct {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"nothing moved yet",
       [&] {
         InstallOld(External());
         Write(Staging(), moved);
       }},
      {"moved file by file halfway",
       [&] {
         InstallOld(External());
         Write(External(), staged({"a.abd", "n.abd"}));
         Write(Staging(), staged({"b.abd", "Linux", "assetbundlemd5.txt"}));
       }},
      {"exchanging, some files that stay linked",
       [&] {
         InstallOld(External());
         Write(Staging(), moved);
         Write(Staging(), {{"keep.abd", "keep1"}});
       }},
      {"exchanging, the old folder renamed away",
       [&] {
         InstallOld(Old());
         Write(Staging(), moved);
         Write(Staging(), {{"keep.abd", "keep1"}});
       }},
      {"exchanged, the old folder half deleted",
       [&] {
         Write(External(), NewVersion());
         Write(Old(), {{"b.abd", "b1"}});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const fs::path& made : {External(), Staging(), Old()}) fs::remove_all(made);
    c.make();
    WriteRecord();
    HarlGame::ResStaging::FinishPendingCommit();
    ExpectOnlyTheNewVersion(NewVersion());
  }
}

}  // namespace
}  // namespace UpdateTesting
