// The packing tool as a team runs it: a real folder in, a real archive out, read back by the host's reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "ScriptArchiveFixtures.h"
#include "core/AppConstDefaults.h"
#include "lua/ScriptArchive.h"
#include "lua/ScriptArchiveWriter.h"

namespace {

namespace fs = std::filesystem;
using ScriptArchiveFixtures::Bytes;
using ScriptArchiveFixtures::ReadFile;
using ScriptArchiveFixtures::ToBytes;
using ScriptArchiveFixtures::WriteFile;

// The tests read archives with the same key and sign the tool falls back on without --key and
// --sign, so a default pack must open with this value. The leading true switches the cipher on; a
// plain archive is written with {false, "", ""}.
const HarlGame::ScriptArchiveCipher kDefaultCipher{true, HarlGame::AppConstDefaults::XxteaKey,
                                                   HarlGame::AppConstDefaults::XxteaSign};

ScriptArchiveFixtures::CommandResult Harlpack(const std::string& arguments) {
  // The tool's path is quoted here but the arguments go to the shell as they are, so callers quote
  // paths through Arg. 2>&1 folds the error stream into the output, which lets the tests search
  // one text for both reports and failures.
  return ScriptArchiveFixtures::RunCommandResult(std::string("'") + HARLPACK_PATH + "' " + arguments +
                                                 " 2>&1");
}

std::string Text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Keys are paths relative to the root with forward slashes, the same form as script names in an
// archive, so the result compares directly with m_scripts. Folders themselves are skipped. The
// root must exist, or the iterator throws.
std::map<std::string, Bytes> FilesBelow(const fs::path& root) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file())
      files[entry.path().lexically_relative(root).generic_string()] = ReadFile(entry.path());
  }
  return files;
}

// Copies the host's dictionary into an ordered map of plain byte vectors, the type of m_scripts,
// so gtest can compare the two and print a difference.
std::map<std::string, Bytes> Sorted(const HarlGame::ScriptDictionary& scripts) {
  std::map<std::string, Bytes> sorted;
  for (const auto& [name, bytes] : scripts) sorted[name] = bytes.ToVector();
  return sorted;
}

// Lays out a source folder of four scripts and two decoys. The files written in the constructor
// and the entries of m_scripts must be changed together: the tests take m_scripts as the exact
// content of a pack.
class HarlpackScripts : public ::testing::Test {
 protected:
  HarlpackScripts() {
    WriteFile(Src() / "Main.lua", ToBytes("Main = {}\nfunction Main.Init() return true end\n"));
    WriteFile(Src() / "ui/login/Panel.lua", ToBytes("return {}"));
    WriteFile(Src() / "\xe7\x95\x8c\xe9\x9d\xa2/\xe4\xb8\xbb.lua", ToBytes("-- UTF-8 path"));
    // An empty script is still a script: it has to survive packing and unpacking as an entry with
    // no bytes.
    WriteFile(Src() / "Empty.lua", {});
    WriteFile(Src() / "README.txt", ToBytes("not a script"));
    // Contains ".lua" but does not end in it, so a search for the extension anywhere in the name
    // would wrongly make this a fifth script.
    WriteFile(Src() / "ui/Panel.lua.bak", ToBytes("not a script"));
  }
  fs::path Src() const { return m_dir.Path() / "src"; }
  fs::path Path(const std::string& name) const { return m_dir.Path() / name; }
  // The single quotes keep a path with spaces one shell argument.
  std::string Arg(const std::string& name) const { return "'" + Path(name).string() + "'"; }

  const std::map<std::string, Bytes> m_scripts{
      {"Main.lua", ToBytes("Main = {}\nfunction Main.Init() return true end\n")},
      {"ui/login/Panel.lua", ToBytes("return {}")},
      {"\xe7\x95\x8c\xe9\x9d\xa2/\xe4\xb8\xbb.lua", ToBytes("-- UTF-8 path")},
      {"Empty.lua", {}},
  };

 private:
  ScriptArchiveFixtures::TempDir m_dir;
};

// Returns what the host's reader makes of the archive. Its exceptions pass through, which the
// wrong-cipher check relies on.
HarlGame::ScriptDictionary HostRead(const Bytes& archive, const HarlGame::ScriptArchiveCipher& cipher) {
  HarlGame::ScriptDictionary scripts;
  HarlGame::ReadScriptArchive(archive, cipher, scripts);
  return scripts;
}

TEST_F(HarlpackScripts, PackedFolderReadsInTheHostAndUnpacksToTheSameFiles) {
  // The output's folder is not made for it: a mistyped path is reported, not grown.
  const auto missing = Harlpack("scripts pack " + Arg("src") + " " + Arg("out/scripts.bytes"));
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(Text(missing.output).find("the folder " + Path("out").string() + " of OUT_FILE does not exist"),
            std::string::npos)
      << Text(missing.output);
  // The failed run must not have made the folder; the test makes it itself so that the same
  // command can then succeed.
  EXPECT_FALSE(fs::exists(Path("out")));
  fs::create_directories(Path("out"));

  const auto packed = Harlpack("scripts pack " + Arg("src") + " " + Arg("out/scripts.bytes"));
  ASSERT_EQ(packed.exitCode, 0) << Text(packed.output);
  EXPECT_NE(Text(packed.output).find("packed 4 scripts"), std::string::npos) << Text(packed.output);

  const Bytes archive = ReadFile(Path("out/scripts.bytes"));
  // An enciphered archive starts with the four-byte plain size, then the sign. Bytes 4 to 11 are
  // therefore compared with the eight-character sign.
  EXPECT_EQ(Bytes(archive.begin() + 4, archive.begin() + 12), ToBytes(HarlGame::AppConstDefaults::XxteaSign));
  const HarlGame::ScriptDictionary scripts = HostRead(archive, kDefaultCipher);
  EXPECT_EQ(Sorted(scripts), m_scripts);
  // No file under the temporary ".partial" name may be left beside the finished archive.
  EXPECT_FALSE(fs::exists(Path("out/scripts.bytes.partial")));

  // Unlike the output folder of a pack, the target folder of an unpack need not exist beforehand.
  const auto unpacked = Harlpack("scripts unpack " + Arg("out/scripts.bytes") + " " + Arg("unpacked"));
  ASSERT_EQ(unpacked.exitCode, 0) << Text(unpacked.output);
  EXPECT_EQ(FilesBelow(Path("unpacked")), m_scripts);
}

TEST_F(HarlpackScripts, PlainArchiveIsTheBareLzmaStreamOfTheRecords) {
  ASSERT_EQ(Harlpack("scripts pack --plain " + Arg("src") + " " + Arg("plain.bytes")).exitCode, 0);
  const Bytes archive = ReadFile(Path("plain.bytes"));
  // Dropping the four-byte size must leave a complete .lzma file. The xz program then decompresses
  // it, so the format is checked by a decoder other than the host's.
  WriteFile(Path("plain.lzma"), Bytes(archive.begin() + 4, archive.end()));
  const Bytes block =
      ScriptArchiveFixtures::RunCommand("xz --format=lzma --decompress --stdout " + Arg("plain.lzma"));
  // The size prefix is little-endian: 300 would be stored as 44, 1, 0, 0, which gives 44 + 1 *
  // 256.
  EXPECT_EQ(static_cast<std::size_t>(archive[0] | archive[1] << 8 | archive[2] << 16 | archive[3] << 24),
            block.size());
  HarlGame::ScriptDictionary scripts;
  // Parses the block xz produced directly, so the record layout is checked apart from the size
  // prefix and the cipher.
  HarlGame::ReadScriptRecords(block, block.size(), scripts);
  EXPECT_EQ(Sorted(scripts), m_scripts);
}

TEST_F(HarlpackScripts, KeyAndSignOverrideTheDefaults) {
  ASSERT_EQ(
      Harlpack("scripts pack --key other-key-16chr --sign OTHERSGN " + Arg("src") + " " + Arg("a.bytes"))
          .exitCode,
      0);
  const Bytes archive = ReadFile(Path("a.bytes"));
  EXPECT_EQ(HostRead(archive, {true, "other-key-16chr", "OTHERSGN"}).size(), m_scripts.size());
  EXPECT_THROW(HostRead(archive, kDefaultCipher), HarlGame::ScriptArchiveError);

  // The sign is right and the key is left at its default, so the run gets as far as deciphering
  // and fails there.
  const auto wrongKey = Harlpack("scripts unpack --sign OTHERSGN " + Arg("a.bytes") + " " + Arg("x"));
  EXPECT_EQ(wrongKey.exitCode, 1);
  EXPECT_NE(Text(wrongKey.output).find("does not decipher"), std::string::npos) << Text(wrongKey.output);
  EXPECT_EQ(
      Harlpack("scripts unpack --key other-key-16chr --sign OTHERSGN " + Arg("a.bytes") + " " + Arg("y"))
          .exitCode,
      0);
  EXPECT_EQ(FilesBelow(Path("y")), m_scripts);
}

TEST_F(HarlpackScripts, BadArchivesFailWithAMessageAndWriteNothing) {
  // Writes a file and returns its quoted argument, so each row of the table can create its own
  // archive in place.
  const auto write = [this](const std::string& name, const Bytes& bytes) {
    WriteFile(Path(name), bytes);
    return Arg(name);
  };
  Bytes zeroTail = HarlGame::WriteScriptArchive(std::vector<HarlGame::ScriptRecord>{{"A.lua", ToBytes("a")}},
                                                {false, "", ""});
  // The one record takes 4 + 5 + 4 + 1 = 14 bytes, so the low size byte goes from 14 to 22 without
  // a carry. Read as a further record, eight zero bytes are a name length of 0 and a data length
  // of 0, hence the expected complaint about an empty path.
  zeroTail[0] = static_cast<std::uint8_t>(zeroTail[0] + 8);  // plain size 8 bytes above the records
  Bytes garbage{16, 0, 0, 0};
  // 0xE1 is 225, one above the highest valid LZMA properties byte, so the stream is rejected at
  // its header.
  garbage.resize(64, 0xE1);
  struct Case {
    std::string archive;
    const char* message;
  };
  const Case cases[] = {
      {write("short.bytes", {1, 2}), "too short"},
      {write("garbage.bytes", garbage), "garbage.bytes: script archive: corrupt LZMA stream"},
      {write("escape.bytes",
             HarlGame::WriteScriptArchive(
                 std::vector<HarlGame::ScriptRecord>{{"ok.lua", {}}, {"../escape.lua", {}}}, kDefaultCipher)),
       "\"../escape.lua\" is not a plain relative path"},
      {write("absolute.bytes",
             HarlGame::WriteScriptArchive(std::vector<HarlGame::ScriptRecord>{{"/tmp/abs.lua", {}}},
                                          kDefaultCipher)),
       "is not a plain relative path"},
      {write("zerotail.bytes", zeroTail), "a record with an empty path"},
  };
  for (const Case& c : cases) {
    const auto result = Harlpack("scripts unpack " + c.archive + " " + Arg("out"));
    EXPECT_EQ(result.exitCode, 1) << c.archive;
    EXPECT_NE(Text(result.output).find(c.message), std::string::npos) << Text(result.output);
  }
  // One check after all the cases. The escape archive has a valid ok.lua ahead of its bad record,
  // so a missing folder shows that the paths are examined before anything is written.
  EXPECT_FALSE(fs::exists(Path("out")));
  // "../escape.lua" seen from the folder "out" would land here, beside it.
  EXPECT_FALSE(fs::exists(Path("escape.lua")));
}

// The data length 0x7FFFFFF0 is 2147483632; with the 13 bytes before the data it ends at
// 2147483645, just inside the claimed plain size of 2147483647. The claim thus agrees with the
// size prefix, and only the real end of the stream shows that a single byte is there. The name is
// a separate literal because "\x00A" would be read as one hex escape.
TEST_F(HarlpackScripts, ARecordClaimingMoreThanTheArchiveHoldsUnpacksToWhatItHolds) {
  // One record of a name and one byte whose data length claims 2 GB, in a block of a plain size of 2 GB.
  const Bytes block =
      ToBytes(std::string_view("\x05\x00\x00\x00"
                               "A.lua"
                               "\xf0\xff\xff\x7f"
                               "x",
                               14));
  Bytes archive{0xFF, 0xFF, 0xFF, 0x7F};
  const Bytes stream = ScriptArchiveFixtures::XzLzma(block);
  archive.insert(archive.end(), stream.begin(), stream.end());
  WriteFile(Path("claim.bytes"), archive);
  const auto result = Harlpack("scripts unpack " + Arg("claim.bytes") + " " + Arg("out"));
  EXPECT_EQ(result.exitCode, 0) << Text(result.output);
  EXPECT_EQ(FilesBelow(Path("out")), (std::map<std::string, Bytes>{{"A.lua", ToBytes("x")}}));
}

TEST_F(HarlpackScripts, PackRefusesAFolderWithoutScripts) {
  fs::create_directories(Path("empty"));
  const auto result = Harlpack("scripts pack " + Arg("empty") + " " + Arg("none.bytes"));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(Text(result.output).find("no .lua files under"), std::string::npos) << Text(result.output);
  // The refusal must come without leaving an empty archive behind.
  EXPECT_FALSE(fs::exists(Path("none.bytes")));
}

}  // namespace
