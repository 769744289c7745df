/*
 * Checks the script archive reader against archives from other tools and from the host's own
 * writer. An archive is a 4-byte plain size, an optional marker and an LZMA stream, enciphered
 * when the marker is there; the stream decodes to a block of records, each a name and its data
 * with their lengths. The tests go from whole archives through broken ones to the rules for single
 * records, and end with plain sizes far above the decoded bytes. Small helpers turn each read into
 * a dictionary or an error message that can be compared.
 */
#include "lua/ScriptArchive.h"

#include <gtest/gtest.h>

#include <string>

#include "ScriptArchiveFixtures.h"
#include "lua/Lzma.h"
#include "lua/ScriptArchiveWriter.h"
#include "lua/Xxtea.h"

namespace {

using HarlGame::ScriptArchiveCipher;
using HarlGame::ScriptArchiveError;
using HarlGame::ScriptDictionary;
using ScriptArchiveFixtures::Append;
using ScriptArchiveFixtures::AppendI32;
using ScriptArchiveFixtures::Archive;
using ScriptArchiveFixtures::Bytes;
using ScriptArchiveFixtures::Record;
using ScriptArchiveFixtures::ToBytes;

// 16 bytes, the full key length, so ReferenceEncipher has nothing to pad or cut.
constexpr std::string_view kKey = "Test-Key-0123456";
constexpr std::string_view kSign = "TESTSIGN";
const ScriptArchiveCipher kCipherOn{true, kKey, kSign};
// Key and marker are the same as in kCipherOn, so a different result can come only from the flag.
const ScriptArchiveCipher kCipherOff{false, kKey, kSign};

std::int32_t Size(const Bytes& bytes) {
  return static_cast<std::int32_t>(bytes.size());
}

// A ScriptArchiveError is not caught here: it leaves the test body and fails the test. Failures
// that are expected go through ReadError.
ScriptDictionary Read(const Bytes& archive, const ScriptArchiveCipher& cipher = kCipherOn) {
  ScriptDictionary scripts;
  HarlGame::ReadScriptArchive(archive, cipher, scripts);
  return scripts;
}

// The plain size passed is the block's own size, so no zeros are added behind it.
ScriptDictionary Records(const Bytes& block) {
  ScriptDictionary scripts;
  HarlGame::ReadScriptRecords(block, block.size(), scripts);
  return scripts;
}

// Returns "no error" when the read succeeds, which matches none of the expected phrases and so
// fails the check that searches for one.
std::string ReadError(const Bytes& archive, const ScriptArchiveCipher& cipher = kCipherOn) {
  ScriptDictionary scripts;
  try {
    HarlGame::ReadScriptArchive(archive, cipher, scripts);
  } catch (const ScriptArchiveError& error) {
    return error.what();
  }
  return "no error";
}

// Hand-made block, xz-made LZMA, reference-made XXTEA: nothing of the host's writer involved.
Bytes ForeignBlock() {
  Bytes block;
  Append(block, Record("Main.lua", "Main = {}\nfunction Main.Init() return true end\n"));
  Append(block, Record("ui/login/Panel.lua", "return {}"));
  Append(block, Record("Empty.lua", ""));
  // The length of 13 is given because the chunk holds a zero byte, at which a plain literal would
  // end.
  Append(block, Record("bin/chunk.lua", std::string_view("\x1bLua\x53\x00\x19\x93\r\n\x1a\n\xff", 13)));
  return block;
}

// Has to match ForeignBlock record for record.
const ScriptDictionary kForeignScripts{
    {"Main.lua", ToBytes("Main = {}\nfunction Main.Init() return true end\n")},
    {"ui/login/Panel.lua", ToBytes("return {}")},
    {"Empty.lua", {}},
    {"bin/chunk.lua", ToBytes(std::string_view("\x1bLua\x53\x00\x19\x93\r\n\x1a\n\xff", 13))},
};

TEST(ScriptArchive, ReadsArchivesOfOtherTools) {
  // The plain size in the archive is that of the decoded block, not of the LZMA stream.
  const Bytes block = ForeignBlock();
  const Bytes lzma = ScriptArchiveFixtures::XzLzma(block);
  EXPECT_EQ(Read(Archive(Size(block), kSign, ScriptArchiveFixtures::ReferenceEncipher(lzma, kKey))),
            kForeignScripts);
  // No marker: plain LZMA, whether enciphering is on or off.
  EXPECT_EQ(Read(Archive(Size(block), "", lzma), kCipherOn), kForeignScripts);
  EXPECT_EQ(Read(Archive(Size(block), "", lzma), kCipherOff), kForeignScripts);
}

TEST(ScriptArchive, WriterOutputReadsBackInBothForms) {
  // The records come from a dictionary, whose names are unique, so the second "Main.lua" is added
  // by hand; it must replace the first on reading.
  std::vector<HarlGame::ScriptRecord> records;
  for (const auto& [name, data] : kForeignScripts) records.push_back({name, data.ToVector()});
  records.push_back({"\xe7\x95\x8c\xe9\x9d\xa2/\xe4\xb8\xbb.lua", ToBytes("-- UTF-8 path")});
  records.push_back({"Main.lua", ToBytes("-- the later record wins")});
  ScriptDictionary expected = kForeignScripts;
  expected["\xe7\x95\x8c\xe9\x9d\xa2/\xe4\xb8\xbb.lua"] = ToBytes("-- UTF-8 path");
  expected["Main.lua"] = ToBytes("-- the later record wins");

  const Bytes enciphered = HarlGame::WriteScriptArchive(records, kCipherOn);
  // Bytes 0 to 3 are the plain size, so the 8 bytes of the marker are 4 to 11.
  EXPECT_EQ(Bytes(enciphered.begin() + 4, enciphered.begin() + 12), ToBytes(kSign));
  EXPECT_EQ(Read(enciphered), expected);

  // Without enciphering there is no marker, and the stream starts right after the plain size, at
  // byte 4.
  const Bytes plain = HarlGame::WriteScriptArchive(records, kCipherOff);
  EXPECT_EQ(Read(plain), expected);
  // The plain form is the bare LZMA stream that any reader decodes.
  const Bytes lzma(plain.begin() + 4, plain.end());
  EXPECT_EQ(HarlGame::Lzma::DecodeAlone(lzma, 1 << 20), HarlGame::WriteScriptRecords(records));
}

TEST(ScriptArchive, EveryUnreadableArchiveRaisesAClearError) {
  const Bytes block = ForeignBlock();
  // Two streams of the same block: this one states its size in the header, while the one from xz
  // leaves it unknown. So a plain size that is too small is caught from the header in one case and
  // only while decoding in the other.
  const Bytes lzma = HarlGame::Lzma::EncodeAlone(block);
  const Bytes xz = ScriptArchiveFixtures::XzLzma(block);
  Bytes garbage = lzma;
  // Starts behind the 13 bytes of the LZMA header, so the header stays valid and the data itself
  // is what fails.
  for (std::size_t i = 13; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 37);
  const Bytes cut(lzma.begin(), lzma.end() - 20);

  struct Case {
    const char* what;
    Bytes archive;
    const char* message;
  };
  // A marker with an empty payload is reported as a corrupt LZMA stream, not as a deciphering
  // failure.
  const Case cases[] = {
      {"empty file", {}, "script archive of 0 bytes is too short"},
      {"three bytes", {1, 0, 0}, "script archive of 3 bytes is too short"},
      {"negative plain size", Archive(-1, "", lzma), "negative plain size -1"},
      {"wrong key", Archive(Size(block), kSign, HarlGame::Xxtea::Encrypt(lzma, "another key 1234")),
       "does not decipher"},
      {"marker and nothing else", Archive(Size(block), kSign, {}), "corrupt LZMA stream"},
      {"garbage LZMA data", Archive(Size(block), "", garbage), "corrupt LZMA stream"},
      {"cut-off LZMA stream", Archive(Size(block), "", cut), "corrupt LZMA stream: the stream is cut off"},
      {"declared size above plain size", Archive(Size(block) - 1, "", lzma), "more data than its plain size"},
      {"decoded size above plain size", Archive(Size(block) - 1, "", xz), "more data than its plain size"},
  };
  // Messages are searched for a part, not compared whole. The second ReadError runs only when the
  // check fails, to show what came instead.
  for (const Case& c : cases) {
    EXPECT_NE(ReadError(c.archive).find(c.message), std::string::npos)
        << c.what << ": " << ReadError(c.archive);
  }
  // With enciphering off, the marker is not looked for and the enciphered bytes are no LZMA stream.
  const Bytes enciphered = Archive(Size(block), kSign, HarlGame::Xxtea::Encrypt(lzma, kKey));
  EXPECT_NE(ReadError(enciphered, kCipherOff).find("corrupt LZMA stream"), std::string::npos);
}

// One record with a 5-letter name and 1 byte of data takes 4 + 5 + 4 + 1 = 14 bytes, so the bad
// record starts at 28. In the second round a length and the name "C" come first, which puts the
// data length at 28 + 4 + 1 = 33.
TEST(ScriptArchive, NegativeRecordLengthFailsAndKeepsEarlierRecords) {
  for (bool inName : {true, false}) {
    Bytes block = Record("A.lua", "a");
    Append(block, Record("B.lua", "b"));
    if (inName) {
      AppendI32(block, -5);
    } else {
      AppendI32(block, 1);
      block.push_back('C');
      AppendI32(block, -5);
    }
    // More bytes follow the bad length, so it is not at the end of the block.
    block.resize(block.size() + 16, 'x');

    // Declared outside the try so that the records read before the throw can be checked after it.
    ScriptDictionary scripts;
    try {
      HarlGame::ReadScriptArchive(Archive(Size(block), "", HarlGame::Lzma::EncodeAlone(block)), kCipherOn,
                                  scripts);
      ADD_FAILURE() << "no error";
    } catch (const ScriptArchiveError& error) {
      EXPECT_NE(
          std::string(error.what())
              .find(inName ? "negative name length -5 at offset 28" : "negative data length -5 at offset 33"),
          std::string::npos)
          << error.what();
    }
    EXPECT_EQ(scripts, (ScriptDictionary{{"A.lua", ToBytes("a")}, {"B.lua", ToBytes("b")}}));
  }
}

TEST(ScriptArchive, RecordBlockRules) {
  struct Case {
    const char* what;
    Bytes block;
    ScriptDictionary expected;
  };
  // The record rules at the edges. A cut in the data keeps what is there: "shortened" less 3 bytes
  // is "shorte". A cut before a complete data length drops the record, and so do fewer than 4
  // bytes left over.
  Bytes duplicate = Record("Main.lua", "old");
  Append(duplicate, Record("Main.lua", "new"));
  Bytes cutData = Record("A.lua", "whole");
  Append(cutData, Record("B.lua", "shortened"));
  cutData.resize(cutData.size() - 3);
  Bytes cutBeforeDataLength = Record("A.lua", "a");
  AppendI32(cutBeforeDataLength, 5);
  Append(cutBeforeDataLength, ToBytes("B.lua\x01\x00"));
  Bytes strayBytes = Record("A.lua", "a");
  Append(strayBytes, Bytes{7, 0, 0});
  Bytes trailingZeros = Record("A.lua", "a");
  // Eight zeros read as a record with an empty name and no data. 20 zeros give two of these, which
  // share one dictionary entry, and a rest of 4 that is too short for a third.
  trailingZeros.resize(trailingZeros.size() + 20, 0);
  Bytes fewZeros = Record("A.lua", "a");
  // 7 zeros hold a name length but only 3 of the 4 bytes of a data length, so nothing is stored.
  fewZeros.resize(fewZeros.size() + 7, 0);

  // Name lengths count UTF-16 units, not bytes: the Chinese path is 2 + 1 + 1 + 4 = 8 units in 14
  // bytes, and the character beyond U+FFFF is 2 units in 4 bytes, with ".lua" 6.
  const Case cases[] = {
      {"empty block", {}, {}},
      {"later record wins", duplicate, {{"Main.lua", ToBytes("new")}}},
      {"empty script", Record("Empty.lua", ""), {{"Empty.lua", {}}}},
      {"data cut by the block end", cutData, {{"A.lua", ToBytes("whole")}, {"B.lua", ToBytes("shorte")}}},
      {"record cut before its data length", cutBeforeDataLength, {{"A.lua", ToBytes("a")}}},
      {"fewer than 4 bytes left", strayBytes, {{"A.lua", ToBytes("a")}}},
      {"zeros after the last record", trailingZeros, {{"A.lua", ToBytes("a")}, {"", {}}}},
      {"zeros too few for a whole record", fewZeros, {{"A.lua", ToBytes("a")}}},
      {"name length counts characters",
       Record("\xe7\x95\x8c\xe9\x9d\xa2/\xe4\xb8\xbb.lua", 8, "x"),
       {{"\xe7\x95\x8c\xe9\x9d\xa2/\xe4\xb8\xbb.lua", ToBytes("x")}}},
      {"a character beyond U+FFFF counts two",
       Record("\xf0\x9f\x8e\xae.lua", 6, "x"),
       {{"\xf0\x9f\x8e\xae.lua", ToBytes("x")}}},
      {"a stray byte counts one", Record("\xff\xfe.lua", 6, "x"), {{"\xff\xfe.lua", ToBytes("x")}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Records(c.block), c.expected) << c.what;
}

TEST(ScriptArchive, ZerosBeyondTheDecodedBytesAreNeverStored) {
  // The zeros a plain size adds past the decoded bytes still form the block's tail (further records
  // with an empty name), but a name or data that runs into them keeps only what the stream produced.
  Bytes overrun = Record("A.lua", "a");
  // B.lua claims 6 bytes of data but only 2 are there, so the first 4 padding zeros fall into its
  // data.
  AppendI32(overrun, 5);
  Append(overrun, ToBytes("B.lua"));
  AppendI32(overrun, 6);
  Append(overrun, ToBytes("bb"));
  // The same tail is read twice, once as real zeros and once only as a larger plain size. Real
  // zeros become part of B.lua's data, so that entry is set to "bb" in `expected`. With a padding
  // of 12, 4 zeros go to the data and 8 form one empty record.
  for (std::size_t padding : {0, 3, 4, 7, 8, 12, 100}) {
    Bytes padded = overrun;
    padded.resize(overrun.size() + padding, 0);
    ScriptDictionary expected = Records(padded);
    expected["B.lua"] = ToBytes("bb");
    ScriptDictionary fromTail;
    HarlGame::ReadScriptRecords(overrun, padded.size(), fromTail);
    EXPECT_EQ(fromTail, expected) << padding;
  }
  // The name claims a million characters and finds two. The zeros after it still give a data
  // length of 0, so "ab" is stored empty, and the rest reads as empty records.
  Bytes longName;
  AppendI32(longName, 1'000'000);
  Append(longName, ToBytes("ab"));
  ScriptDictionary fromTail;
  HarlGame::ReadScriptRecords(longName, 2'000'000, fromTail);
  EXPECT_EQ(fromTail, (ScriptDictionary{{"ab", {}}, {"", {}}}));

  // A plain size far above the stream's output costs nothing and reads as trailing zeros.
  const ScriptDictionary scripts =
      Read(Archive(0x7FFFFFFF, "", ScriptArchiveFixtures::XzLzma(Record("A.lua", "a"))));
  EXPECT_EQ(scripts, (ScriptDictionary{{"A.lua", ToBytes("a")}, {"", {}}}));

  // An archive of a few dozen bytes whose one record claims 2 GB holds the one byte it decodes to.
  Bytes claim;
  // The header takes 4 + 5 + 4 = 13 bytes, and 13 + 0x7FFFFFF0 leaves 2 bytes of the plain size
  // 0x7FFFFFFF. That is too few for another record, so no empty name appears this time.
  AppendI32(claim, 5);
  Append(claim, ToBytes("A.lua"));
  AppendI32(claim, 0x7FFFFFF0);
  Append(claim, ToBytes("x"));
  const Bytes archive = Archive(0x7FFFFFFF, "", ScriptArchiveFixtures::XzLzma(claim));
  EXPECT_LT(archive.size(), 64u);
  EXPECT_EQ(Read(archive), (ScriptDictionary{{"A.lua", ToBytes("x")}}));
}

// The writer counts as the reader does, but is stricter: a stray byte, which the reader takes as
// one character, makes it throw.
TEST(ScriptArchive, WriterCountsNameCharactersAndRejectsBadNames) {
  EXPECT_EQ(HarlGame::ScriptNameLength("Main.lua"), 8);
  EXPECT_EQ(HarlGame::ScriptNameLength("\xe7\x95\x8c\xe9\x9d\xa2/\xe4\xb8\xbb.lua"), 8);
  EXPECT_EQ(HarlGame::ScriptNameLength("\xf0\x9f\x8e\xae.lua"), 6);
  EXPECT_THROW(HarlGame::ScriptNameLength("\xff.lua"), ScriptArchiveError);
}

}  // namespace
