/*
 * Checks reading, writing, folder creation and deletion on real files below a temporary folder.
 * Tests build input with raw streams or the standard filesystem calls, run the utility on full
 * paths, and then look at the result, the error text or the disk. The folder hook is static state
 * shared by all tests, so one left installed would be called in later ones.
 */
#include "core/FileUtil.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace HarlGame {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A fresh folder per test, removed afterwards; the folder hook is cleared on both sides.
class FileUtilTest : public ::testing::Test {
 protected:
  // Two random numbers in the name keep test runs that overlap in time out of each other's folder.
  void SetUp() override {
    std::random_device random;
    m_root =
        fs::temp_directory_path() / ("harl_fileutil_" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(m_root);
    FileUtil::SetFolderNoSaveImp(nullptr);
  }
  void TearDown() override {
    FileUtil::SetFolderNoSaveImp(nullptr);
    fs::remove_all(m_root);
  }

  std::string Path(const std::string& relative) const { return (m_root / relative).string(); }

  // Binary mode keeps the bytes as given on platforms that translate line ends. The parent folder
  // must already exist, since a stream does not create it.
  void WriteRaw(const std::string& relative, const std::string& bytes) const {
    std::ofstream(Path(relative), std::ios::binary) << bytes;
  }

  // The hook captures this fixture, so it must be cleared before the fixture is destroyed;
  // TearDown does that.
  void RecordHook() {
    FileUtil::SetFolderNoSaveImp([this](const std::string& folder) { m_hooked.push_back(folder); });
  }

  fs::path m_root;
  std::vector<std::string> m_hooked;
};

// A file that opens but holds no bytes counts as a failed read, with its own text that gives the
// size as 0.
TEST_F(FileUtilTest, ReadingAnEmptyFileFailsWithTheEmptyText) {
  WriteRaw("empty.txt", "");
  std::string error;
  EXPECT_FALSE(FileUtil::ReadFile(Path("empty.txt"), error));
  EXPECT_EQ(error, "read file failed, empty: " + Path("empty.txt") + ", expect size: 0");
}

TEST_F(FileUtilTest, ReadingAMissingFileOrAFolderFailsWithTheErrorDescription) {
  for (const std::string& path : {Path("missing.txt"), m_root.string()}) {
    std::string error;
    EXPECT_FALSE(FileUtil::ReadFile(path, error));
    const std::string prefix = "read file[" + path + "] failed:";
    // A reverse search limited to position 0 can match only at the start, so this tests for a
    // prefix.
    EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
    EXPECT_GT(error.size(), prefix.size()) << "no description of the error";
    EXPECT_FALSE(FileUtil::ReadTextFile(path));
  }
}

// The error text is written on failure only. Callers must judge by the result, because an older
// text survives a successful read.
TEST_F(FileUtilTest, SuccessfulReadLeavesThePreviousErrorText) {
  // The length is passed because the zero byte would otherwise end the string after one byte.
  WriteRaw("data.bin", std::string("\x01\x00\xff", 3));
  std::string error = "earlier";
  const auto bytes = FileUtil::ReadFile(Path("data.bin"), error);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, (Bytes{0x01, 0x00, 0xff}));
  EXPECT_EQ(error, "earlier");
}

TEST_F(FileUtilTest, TextIsUtf8AndAByteOrderMarkStays) {
  // The literal is split because "a" is a hex digit and would be taken into the escape before it.
  WriteRaw("bom.txt",
           "\xEF\xBB\xBF\xE4\xB8\xAD"
           "a");
  EXPECT_EQ(FileUtil::ReadTextFile(Path("bom.txt")),
            "\xEF\xBB\xBF\xE4\xB8\xAD"
            "a");
  // The byte FF is not valid UTF-8, so it is read as the replacement character U+FFFD, encoded EF
  // BF BD, and the text around it is kept.
  WriteRaw("bad.txt",
           "a\xFF"
           "b");
  EXPECT_EQ(FileUtil::ReadTextFile(Path("bad.txt")),
            "a\xEF\xBF\xBD"
            "b");
}

// The second text is shorter than the first, so a write that did not truncate would leave a
// visible tail. Folders made on the way to a write are not reported to the hook, unlike those made
// by CreateDir.
TEST_F(FileUtilTest, WriteCreatesTheFolderChainWithoutTheHookAndTruncates) {
  RecordHook();
  const std::string dir = Path("x/y/z");
  ASSERT_TRUE(FileUtil::WriteToFile(dir, "f.txt", std::string_view("a longer first text")));
  ASSERT_TRUE(FileUtil::WriteToFile(dir, "f.txt", std::string_view("\xE4\xB8\xAD")));
  EXPECT_EQ(FileUtil::ReadTextFile(dir + "/f.txt"), "\xE4\xB8\xAD");
  const Bytes bytes = {0, 1, 2, 255};
  ASSERT_TRUE(FileUtil::WriteToFile(dir, "b.bin", bytes));
  EXPECT_EQ(FileUtil::ReadFile(dir + "/b.bin"), bytes);
  EXPECT_TRUE(m_hooked.empty());
}

// A plain file blocks the path, both as the folder itself and as a parent of it. An empty file
// name fails too, even where the folder could be made.
TEST_F(FileUtilTest, WriteFailsWhenTheFolderCannotBeMade) {
  WriteRaw("plain", "file");
  EXPECT_FALSE(FileUtil::WriteToFile(Path("plain"), "f.txt", std::string_view("x")));
  EXPECT_FALSE(FileUtil::WriteToFile(Path("plain/sub"), "f.txt", std::string_view("x")));
  EXPECT_FALSE(FileUtil::WriteToFile(Path("ok"), "", std::string_view("x")));
}

// Folder a exists beforehand, so only a/b and a/b/c are reported. When nothing has to be created
// the call still succeeds and the hook stays silent.
TEST_F(FileUtilTest, CreateDirCallsTheHookForEachCreatedFolderOutermostFirst) {
  fs::create_directory(Path("a"));
  RecordHook();
  EXPECT_TRUE(FileUtil::CreateDir(Path("a/b/c")));
  EXPECT_EQ(m_hooked, (std::vector<std::string>{Path("a/b"), Path("a/b/c")}));
  EXPECT_TRUE(fs::is_directory(Path("a/b/c")));

  m_hooked.clear();
  EXPECT_TRUE(FileUtil::CreateDir(Path("a/b")));
  EXPECT_TRUE(m_hooked.empty());
}

TEST_F(FileUtilTest, CreateDirFailsOnAFileOrAFailingHook) {
  WriteRaw("plain", "file");
  EXPECT_FALSE(FileUtil::CreateDir(Path("plain")));
  EXPECT_FALSE(FileUtil::CreateDir(Path("plain/sub")));
  // An exception from the hook does not reach the caller; it turns into a false result.
  FileUtil::SetFolderNoSaveImp([](const std::string&) { throw std::runtime_error("hook failed"); });
  EXPECT_FALSE(FileUtil::CreateDir(Path("fresh")));
}

TEST_F(FileUtilTest, ExistenceAndDeletion) {
  fs::create_directories(Path("d/inner"));
  WriteRaw("d/inner/f.txt", "x");
  WriteRaw("f.txt", "x");

  EXPECT_TRUE(FileUtil::IsFileExist(Path("f.txt")));
  EXPECT_FALSE(FileUtil::IsFileExist(Path("d")));
  EXPECT_FALSE(FileUtil::IsFileExist(Path("nothing")));

  // Deleting a file twice, or naming a folder that has content, must neither throw nor remove
  // anything more.
  FileUtil::DeleteFile(Path("f.txt"));
  FileUtil::DeleteFile(Path("f.txt"));
  FileUtil::DeleteFile(Path("d/inner"));
  EXPECT_FALSE(fs::exists(Path("f.txt")));
  EXPECT_TRUE(fs::exists(Path("d/inner/f.txt")));

  // Folders are deleted with their content, and a folder that was never there counts as success.
  EXPECT_TRUE(FileUtil::DeleteDir(Path("d")));
  EXPECT_FALSE(fs::exists(Path("d")));
  EXPECT_TRUE(FileUtil::DeleteDir(Path("never")));
}

}  // namespace
}  // namespace HarlGame
