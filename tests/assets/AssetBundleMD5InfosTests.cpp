/*
 * Checks the bundle checksum list in both directions: bytes parsed into entries, and entries
 * written or appended to a file. Small helpers build the expected bytes by hand, so the format is
 * pinned independently of the class's own writer. The tests then cover duplicates, truncation at
 * each byte, negative lengths, output order and non-ASCII names. Where a file is written, its raw
 * bytes are compared and in most cases it is parsed again, so that the writer and the reader are
 * held to the same rules.
 */
#include "assets/AssetBundleMD5Infos.h"

#include <gtest/gtest.h>

#include "BundleFixture.h"
#include "engine/Errors.h"

namespace HarlGame::AssetBundles {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the value as four bytes, lowest first, whatever the byte order of the machine. For
// example 5 becomes 05 00 00 00 and -1 becomes FF FF FF FF.
void Int32(Bytes& out, std::int32_t value) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
}
void Text(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}
// One record is name length, name, checksum length, checksum, size, with no separator or
// terminator. Record("a.abd", "11", 5) takes 4 + 5 + 4 + 2 + 4 = 19 bytes. The lengths here are
// byte counts, which match the format's character counts only for ASCII text.
Bytes Record(const std::string& name, const std::string& md5, std::int32_t size) {
  Bytes out;
  Int32(out, static_cast<std::int32_t>(name.size()));
  Text(out, name);
  Int32(out, static_cast<std::int32_t>(md5.size()));
  Text(out, md5);
  Int32(out, size);
  return out;
}
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(AssetBundleMD5InfosTest, EmptyOrAbsentBytesGiveAnEmptyList) {
  for (const AssetBundleMD5Infos& list : {AssetBundleMD5Infos(), AssetBundleMD5Infos(Bytes{})}) {
    EXPECT_EQ(list.m_AssetBundleMD5.Count(), 0);
    EXPECT_EQ(list.GetAssetBundleMD5("a.abd"), "");
    EXPECT_EQ(list.GetAssetBundleSize("a.abd"), 0);
  }
}

// The second "a.abd" changes the values of the entry but not its place, so the keys read a, b and
// not b, a.
TEST(AssetBundleMD5InfosTest, ReadsRecordsAndTheLastOfANameWins) {
  const AssetBundleMD5Infos list(
      Concat({Record("a.abd", "11", 5), Record("b.abd", "22", 6), Record("a.abd", "33", 7)}));
  EXPECT_EQ(list.m_AssetBundleMD5.Keys(), (std::vector<std::string>{"a.abd", "b.abd"}));
  EXPECT_EQ(list.GetAssetBundleMD5("a.abd"), "33");
  EXPECT_EQ(list.GetAssetBundleSize("a.abd"), 7);
  EXPECT_EQ(list.GetAssetBundleMD5("A.abd"), "");  // names are case-sensitive
}

TEST(AssetBundleMD5InfosTest, ARecordCutShortIsDroppedAndEarlierOnesStay) {
  const Bytes first = Record("first", "aaaa", 1);
  const Bytes second = Record("second", "bbbb", 2);
  // The second record is 4 + 6 + 4 + 4 + 4 = 22 bytes, so cuts of 1 to 21 end inside or between
  // each of its fields. Zero and 22 are left out because both give well-formed data.
  for (std::size_t cut = 1; cut < second.size(); ++cut) {
    const Bytes data =
        Concat({first, Bytes(second.begin(), second.begin() + static_cast<std::ptrdiff_t>(cut))});
    const AssetBundleMD5Infos list(data);
    EXPECT_EQ(list.m_AssetBundleMD5.Keys(), std::vector<std::string>{"first"})
        << "cut after " << cut << " bytes";
  }
  // A length that announces more characters than the data holds is a truncation too.
  Bytes overlong = first;
  // Announces 1073741824 characters with three bytes following. The read has to end quietly with
  // the first record kept, unlike the negative lengths in the next test.
  Int32(overlong, 1 << 30);
  Text(overlong, "abc");
  EXPECT_EQ(AssetBundleMD5Infos(overlong).m_AssetBundleMD5.Count(), 1);
}

// A negative length throws even when a good record came before it, whereas a truncation keeps what
// was read.
TEST(AssetBundleMD5InfosTest, ANegativeLengthFailsTheWholeRead) {
  Bytes negativeName = Record("ok", "11", 1);
  Int32(negativeName, -1);
  EXPECT_THROW(AssetBundleMD5Infos{negativeName}, Engine::OutOfRangeError);

  // Here the name is sound and the checksum length is negative, so the second length field is
  // covered as well.
  Bytes negativeChecksum;
  Int32(negativeChecksum, 2);
  Text(negativeChecksum, "ab");
  Int32(negativeChecksum, -5);
  EXPECT_THROW(AssetBundleMD5Infos{negativeChecksum}, Engine::OutOfRangeError);
}

TEST(AssetBundleMD5InfosTest, WritesInFirstAddedOrderAndUpdatesInPlace) {
  AssetBundleMD5Infos list;
  // The names are added out of alphabetical order, so a writer that sorted them would fail the
  // byte comparison below.
  list.AddAssetBundleMD5("c", "c1", 1);
  list.AddAssetBundleMD5("a", "a1", 2);
  list.AddAssetBundleMD5("b", "b1", 3);
  const auto heldEntry = list.m_AssetBundleMD5["a"];
  list.AddAssetBundleMD5("a", "a2", 4);
  EXPECT_EQ(heldEntry->m_MD5, "a2");  // the same entry, seen by every holder
  EXPECT_EQ(heldEntry->m_Size, 4);

  AssetTests::TempDir dir;
  const auto file = dir.Path() / "assetbundlemd5.txt";
  list.SerializeToFile(file.string());
  EXPECT_EQ(AssetTests::ReadBytes(file),
            Concat({Record("c", "c1", 1), Record("a", "a2", 4), Record("b", "b1", 3)}));
  const AssetBundleMD5Infos reread(AssetTests::ReadBytes(file));
  EXPECT_EQ(reread.m_AssetBundleMD5.Keys(), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(reread.GetAssetBundleMD5("a"), "a2");
}

// Appended records follow what the file held; read back, the last record of a name wins, so the file
// reads as the list with those entries updated or added.
TEST(AssetBundleMD5InfosTest, AppendedRecordsUpdateWhatTheFileHeld) {
  AssetBundleMD5Infos list;
  list.AddAssetBundleMD5("c", "c1", 1);
  list.AddAssetBundleMD5("a", "a1", 2);
  AssetTests::TempDir dir;
  const auto file = dir.Path() / "assetbundlemd5.txt.tmp";
  list.SerializeToFile(file.string());
  list.AddAssetBundleMD5("a", "a2", 3);
  list.AddAssetBundleMD5("d", "d1", 4);
  // Appends the current values of the named entries only. The old record of "a" stays in the file,
  // which is why the expected bytes hold both a1 and a2.
  list.AppendToFile(file.string(), std::vector<std::string>{"a", "d"});
  EXPECT_EQ(AssetTests::ReadBytes(file),
            Concat({Record("c", "c1", 1), Record("a", "a1", 2), Record("a", "a2", 3), Record("d", "d1", 4)}));
  const AssetBundleMD5Infos reread(AssetTests::ReadBytes(file));
  EXPECT_EQ(reread.m_AssetBundleMD5.Keys(), (std::vector<std::string>{"c", "a", "d"}));
  EXPECT_EQ(reread.GetAssetBundleMD5("a"), "a2");

  const auto made = dir.Path() / "new";  // a missing file is made
  list.AppendToFile(made.string(), std::vector<std::string>{"d"});
  EXPECT_EQ(AssetTests::ReadBytes(made), Record("d", "d1", 4));
}

TEST(AssetBundleMD5InfosTest, LengthsCountCharactersNotBytes) {
  AssetBundleMD5Infos list;
  const std::string name = "caf\xC3\xA9.abd";  // 8 characters, 9 bytes
  list.AddAssetBundleMD5(name, "ff", 9);
  AssetTests::TempDir dir;
  const auto file = dir.Path() / "list";
  list.SerializeToFile(file.string());
  const Bytes bytes = AssetTests::ReadBytes(file);
  // Three integers of 4 bytes, 9 bytes of name and 2 of checksum. The check is fatal because the
  // next line indexes into the bytes.
  ASSERT_EQ(bytes.size(), 12u + 9u + 2u);
  // The low byte of the name length: 8 characters, although 9 bytes follow.
  EXPECT_EQ(bytes[0], 8);
  EXPECT_EQ(AssetBundleMD5Infos(bytes).GetAssetBundleSize(name), 9);
}

// Appending creates a missing file but, like writing, does not create a missing folder.
TEST(AssetBundleMD5InfosTest, WritingIntoAMissingFolderFails) {
  AssetTests::TempDir dir;
  AssetBundleMD5Infos list;
  list.AddAssetBundleMD5("a", "1", 1);
  EXPECT_THROW(list.SerializeToFile((dir.Path() / "missing" / "assetbundlemd5.txt").string()), Engine::Error);
  EXPECT_THROW(list.AppendToFile((dir.Path() / "missing" / "assetbundlemd5.txt").string(),
                                 std::vector<std::string>{"a"}),
               Engine::Error);
}

}  // namespace
}  // namespace HarlGame::AssetBundles
