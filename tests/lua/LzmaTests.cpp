/*
 * Checks decoding and encoding of the .lzma "alone" format: a 13-byte header with a properties
 * byte, a four-byte dictionary size and an eight-byte data size, both little-endian, and then the
 * LZMA data. Streams come from the xz command line tool, from EncodeAlone and from a layout
 * assembled here, since they differ in whether the size is declared and an end marker follows.
 * Good streams must give back the exact data, and bad ones must end in a DecodeError. The test
 * data comes from fixed seeds, so a failure can be repeated.
 */
#include "lua/Lzma.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <random>
#include <string>

#include "ScriptArchiveFixtures.h"

namespace {

using HarlGame::Lzma::DecodeAlone;
using HarlGame::Lzma::DecodeError;
using HarlGame::Lzma::EncodeAlone;
using ScriptArchiveFixtures::Bytes;

// Text with repetition and noise, like a folder of scripts.
Bytes ScriptLikeData(std::size_t size, std::uint32_t seed) {
  static const char* const kWords[] = {"local ", "function ", "end\n", "return ", "self.", "if ",
                                       "then ",  "else ",     "nil",   " = ",     "(",     ")",
                                       "{",      "}",         ", ",    "\n    "};
  std::mt19937 random(seed);
  Bytes out;
  while (out.size() < size) {
    // About one piece in five is a number, which breaks up the repetition of the sixteen words.
    const std::string word = random() % 5 == 0 ? std::to_string(random() % 100000) : kWords[random() % 16];
    out.insert(out.end(), word.begin(), word.end());
  }
  // The last piece may run past the requested size, so the excess is cut off.
  out.resize(size);
  return out;
}

// The layout most other packers write: the size in the header and no end marker.
Bytes SizedStreamWithoutEndMarker(const Bytes& data) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  // Without the flag that allows an end marker the encoder writes none, so it needs the exact size
  // up front, split into two 32-bit halves.
  options.ext_flags = 0;
  options.ext_size_low = static_cast<std::uint32_t>(data.size());
  options.ext_size_high = static_cast<std::uint32_t>(static_cast<std::uint64_t>(data.size()) >> 32);
  lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  // Data that does not compress can grow, so the buffer leaves half the size again plus 1024
  // bytes; the fixed part also covers empty input.
  Bytes out(HarlGame::Lzma::kAloneHeaderSize + data.size() + data.size() / 2 + 1024);
  std::uint32_t propertiesSize = 0;
  EXPECT_EQ(lzma_properties_size(&propertiesSize, filters), LZMA_OK);
  EXPECT_EQ(propertiesSize, 5u);
  EXPECT_EQ(lzma_properties_encode(filters, out.data()), LZMA_OK);
  // The size follows the five property bytes, lowest byte first: 70000 is 0x11170 and is stored as
  // 70 11 01 and five zero bytes.
  for (int i = 0; i < 8; ++i)
    out[5 + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(data.size()) >> (8 * i));
  // The encoder writes from this position and moves it forward, so the header stays intact and the
  // final value is the length of the whole stream.
  std::size_t written = HarlGame::Lzma::kAloneHeaderSize;
  EXPECT_EQ(
      lzma_raw_buffer_encode(filters, nullptr, data.data(), data.size(), out.data(), &written, out.size()),
      LZMA_OK);
  out.resize(written);
  return out;
}

// Returns the kind of error so that a caller can compare it. If the stream decodes after all, the
// failure is already recorded and the value returned at the end only completes the function.
DecodeError::Kind DecodeFailure(const Bytes& stream, std::size_t limit) {
  try {
    const Bytes out = DecodeAlone(stream, limit);
    ADD_FAILURE() << "decoded " << out.size() << " bytes from a bad stream";
  } catch (const DecodeError& error) {
    return error.kind();
  }
  return DecodeError::Kind::Corrupt;
}

TEST(Lzma, DecodesStreamsOfTheXzTool) {
  struct Case {
    std::size_t size;
    const char* options;
  };
  // The cases cover empty and one-byte data, a fast and a slow preset, and unusual lc/lp/pb values
  // with a 64 KiB dictionary, which is smaller than the 200000 bytes of data. The limit passed
  // below equals the data size, so an exact fit must be accepted.
  for (const Case& c : {Case{0, ""}, Case{1, ""}, Case{1000, "-0"}, Case{300000, "-9e"},
                        Case{200000, "--lzma1=preset=6,lc=0,lp=2,pb=0,dict=64KiB"}}) {
    const Bytes data = ScriptLikeData(c.size, static_cast<std::uint32_t>(c.size));
    const Bytes stream = ScriptArchiveFixtures::XzLzma(data, c.options);
    ASSERT_GE(stream.size(), HarlGame::Lzma::kAloneHeaderSize);
    EXPECT_EQ(DecodeAlone(stream, data.size()), data) << c.size << " " << c.options;
  }
}

TEST(Lzma, DecodesSizedStreamsWithoutEndMarker) {
  for (std::size_t size : {0, 5, 70000}) {
    const Bytes data = ScriptLikeData(size, 11);
    EXPECT_EQ(DecodeAlone(SizedStreamWithoutEndMarker(data), size), data) << size;
  }
}

TEST(Lzma, OwnStreamsRoundTripAndTheXzToolReadsThem) {
  ScriptArchiveFixtures::TempDir dir;
  for (std::size_t size : {0, 17, 250000}) {
    const Bytes data = ScriptLikeData(size, 5);
    const Bytes stream = EncodeAlone(data);
    EXPECT_EQ(DecodeAlone(stream, size), data);
    const auto path = dir.Path() / ("stream" + std::to_string(size) + ".lzma");
    ScriptArchiveFixtures::WriteFile(path, stream);
    // The xz tool serves as an independent reader: the round trip above would not notice a mistake
    // that encoder and decoder share.
    EXPECT_EQ(
        ScriptArchiveFixtures::RunCommand("xz --format=lzma --decompress --stdout '" + path.string() + "'"),
        data);
  }
}

TEST(Lzma, OutputLimitHoldsForDeclaredAndUndeclaredSizes) {
  const Bytes data = ScriptLikeData(5000, 2);
  // The first stream declares its size in the header; the second does not, so there the excess
  // shows only while decoding.
  for (const Bytes& stream : {EncodeAlone(data), ScriptArchiveFixtures::XzLzma(data)}) {
    EXPECT_EQ(DecodeAlone(stream, 5000).size(), 5000u);
    EXPECT_EQ(DecodeAlone(stream, 1 << 20).size(), 5000u);
    EXPECT_EQ(DecodeFailure(stream, 4999), DecodeError::Kind::OutputTooLarge);
    EXPECT_EQ(DecodeFailure(stream, 0), DecodeError::Kind::OutputTooLarge);
  }
}

TEST(Lzma, CutOffStreamsFailCleanly) {
  const Bytes data = ScriptLikeData(3000, 9);
  const Bytes undeclared = ScriptArchiveFixtures::XzLzma(data);
  // Without a declared size only the end marker proves that the data is complete, so every shorter
  // prefix, including the empty one, must be refused.
  for (std::size_t cut = 0; cut < undeclared.size(); ++cut) {
    const Bytes prefix(undeclared.begin(), undeclared.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(DecodeFailure(prefix, 1 << 20), DecodeError::Kind::Corrupt) << cut;
  }
  // With the size declared, a cut inside the optional end marker may still give the whole data.
  const Bytes declared = EncodeAlone(data);
  for (std::size_t cut = 0; cut < declared.size(); ++cut) {
    const Bytes prefix(declared.begin(), declared.begin() + static_cast<std::ptrdiff_t>(cut));
    // Either outcome is accepted, the complete data or Corrupt, but never partial data returned as
    // a success.
    try {
      EXPECT_EQ(DecodeAlone(prefix, 1 << 20), data) << cut;
    } catch (const DecodeError& error) {
      EXPECT_EQ(error.kind(), DecodeError::Kind::Corrupt) << cut;
    }
  }
}

TEST(Lzma, DamagedHeadersAndDataAreCorrupt) {
  const Bytes good = ScriptArchiveFixtures::XzLzma(ScriptLikeData(4000, 4));
  Bytes badProperties = good;
  // The byte is (pb * 5 + lp) * 9 + lc. The largest valid values 4, 4 and 8 give 224, so 225 is
  // the first one out of range.
  badProperties[0] = 225;  // lc/lp/pb beyond their ranges
  EXPECT_EQ(DecodeFailure(badProperties, 1 << 20), DecodeError::Kind::Corrupt);

  Bytes negativeSize = EncodeAlone(ScriptLikeData(100, 4));
  // Byte 12 is the highest of the little-endian size, so this sets bit 63 and the declared size is
  // negative when read as a signed number. It must count as Corrupt, not as too large.
  negativeSize[12] = 0x80;
  EXPECT_EQ(DecodeFailure(negativeSize, 1 << 20), DecodeError::Kind::Corrupt);

  std::mt19937 random(1);
  for (int round = 0; round < 20; ++round) {
    // The valid header is kept so that the failure comes from the data. The kind is left open, as
    // random bytes may also run into the output limit.
    Bytes garbage(good.begin(), good.begin() + 13);
    for (int i = 0; i < 2000; ++i) garbage.push_back(static_cast<std::uint8_t>(random()));
    EXPECT_THROW(DecodeAlone(garbage, 1 << 20), DecodeError);
  }
}

TEST(Lzma, OversizedDictionaryInTheHeaderDecodes) {
  const Bytes data = ScriptLikeData(100000, 8);
  for (std::uint32_t dictionary : {0x80000000u, 0xFFFFFFFFu}) {
    for (Bytes stream : {ScriptArchiveFixtures::XzLzma(data), EncodeAlone(data)}) {
      // Overwrites header bytes 1 to 4, lowest byte first. The dictionary size only bounds how far
      // back a match may reach, and 100000 bytes of data never need more than their own length, so
      // the huge value must not prevent decoding.
      for (int i = 0; i < 4; ++i) stream[1 + i] = static_cast<std::uint8_t>(dictionary >> (8 * i));
      EXPECT_EQ(DecodeAlone(stream, data.size()), data) << dictionary;
    }
  }
}

}  // namespace
