/*
 * Checks the XXTEA code at two levels: the block cipher on 32-bit words, and the byte-array form
 * that pads the data and appends its length. Published vectors come first and also cover the
 * reference routine, which then serves as a second opinion on generated data of many sizes. The
 * remaining tests fix the rules around the cipher: how a key is brought to 16 bytes, which length
 * words are accepted, what happens to blocks too short to cipher, and how a wrong key is noticed.
 */
#include "lua/Xxtea.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ScriptArchiveFixtures.h"
#include "XxteaReference.h"

namespace {

using ScriptArchiveFixtures::Bytes;
using ScriptArchiveFixtures::ToBytes;

// Takes two digits at a time, so "0f8b" gives 0x0F, 0x8B. An odd last digit is dropped.
Bytes FromHex(std::string_view hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// Little-endian: the bytes 61 62 63 64 become 0x64636261. The length must be a multiple of 4,
// because the word count is rounded down while the loop visits all the bytes.
std::vector<std::uint32_t> Words(const Bytes& bytes) {
  std::vector<std::uint32_t> words(bytes.size() / 4);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    words[i / 4] |= static_cast<std::uint32_t>(bytes[i]) << (8 * (i % 4));
  return words;
}

// The standard fixes the output of mt19937, so a seed gives the same bytes on every platform and a
// failure can be repeated.
Bytes Random(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(size);
  for (auto& byte : out) byte = static_cast<std::uint8_t>(random());
  return out;
}

// Published test vectors of the block cipher (words little-endian in the byte strings).
struct BlockVector {
  const char* key;
  const char* plain;
  const char* cipher;
};
constexpr BlockVector kBlockVectors[] = {
    {"00000000000000000000000000000000", "0000000000000000", "ab043705808c5d57"},
    {"0102040810204080fffefcf8f0e0c080", "0000000000000000", "d1e78be2c746728a"},
    {"9e3779b99b9773e9b979379e6b695156", "ffffffffffffffff", "67ed0ea8e8973fc5"},
    {"0102040810204080fffefcf8f0e0c080", "fffefcf8f0e0c080", "8c3707c01c7fccc4"},
};

TEST(Xxtea, BlockCipherAndReferenceMatchPublishedVectors) {
  for (const BlockVector& vector : kBlockVectors) {
    const auto keyWords = Words(FromHex(vector.key));
    const HarlGame::Xxtea::Key key{keyWords[0], keyWords[1], keyWords[2], keyWords[3]};
    const auto expected = Words(FromHex(vector.cipher));

    auto words = Words(FromHex(vector.plain));
    // Both calls work in place, so the decryption starts from the result of the encryption.
    HarlGame::Xxtea::EncryptWords(words, key);
    EXPECT_EQ(words, expected) << vector.key;
    HarlGame::Xxtea::DecryptWords(words, key);
    EXPECT_EQ(words, Words(FromHex(vector.plain))) << vector.key;

    auto reference = Words(FromHex(vector.plain));
    // A positive count enciphers. Two words take 6 + 52 / 2 = 32 rounds.
    XxteaReference::Btea(reference.data(), static_cast<long>(reference.size()), keyWords.data());
    EXPECT_EQ(reference, expected) << "reference routine, key " << vector.key;
  }
}

TEST(Xxtea, ByteArrayFormMatchesPublishedVector) {
  // UTF-8 text of 39 bytes under a 10-character key: exercises key padding, data padding and the length word.
  const Bytes plain = ToBytes(
      "Hello World! \xe4\xbd\xa0\xe5\xa5\xbd\xef\xbc\x8c\xe4\xb8\xad\xe5\x9b\xbd"
      "\xf0\x9f\x87\xa8\xf0\x9f\x87\xb3\xef\xbc\x81");
  // The 39 bytes are padded to 40, which is ten words; the length word makes eleven, hence 44
  // bytes of cipher.
  const Bytes cipher =
      FromHex("0f8b74ad55d40e5ddb9d6744461a8998521a9df9ffeb3031018f630fa9fd3123103680fc4ce4b8ac71dc1ae1");
  EXPECT_EQ(HarlGame::Xxtea::Encrypt(plain, "1234567890"), cipher);
  EXPECT_EQ(HarlGame::Xxtea::Decrypt(cipher, "1234567890"), plain);
}

TEST(Xxtea, AgreesWithReferenceForEveryPaddingAndLongBlocks) {
  // 1 to 9 go through all paddings more than once. The larger sizes vary the round count 6 + 52 /
  // n: 52 bytes make 14 words and 9 rounds, while 208 bytes make 53 words and the minimum of 6.
  for (std::size_t size : {1, 2, 3, 4, 5, 6, 7, 8, 9, 51, 52, 53, 207, 208, 4099, 100000}) {
    const Bytes plain = Random(size, static_cast<std::uint32_t>(size));
    const Bytes block = HarlGame::Xxtea::Encrypt(plain, "q3Vr8KpZ2mXw7LtB");
    EXPECT_EQ(block, ScriptArchiveFixtures::ReferenceEncipher(plain, "q3Vr8KpZ2mXw7LtB")) << size;
    EXPECT_EQ(HarlGame::Xxtea::Decrypt(block, "q3Vr8KpZ2mXw7LtB"), plain) << size;
  }
}

TEST(Xxtea, KeyIsCutOrZeroPaddedToSixteenBytes) {
  const Bytes plain = Random(40, 7);
  EXPECT_EQ(HarlGame::Xxtea::Encrypt(plain, "0123456789abcdefTAIL"),
            HarlGame::Xxtea::Encrypt(plain, "0123456789abcdef"));
  // The explicit length of 16 keeps the thirteen zero bytes, which a plain C string would lose.
  EXPECT_EQ(HarlGame::Xxtea::Encrypt(plain, "abc"),
            HarlGame::Xxtea::Encrypt(plain, std::string_view("abc\0\0\0\0\0\0\0\0\0\0\0\0\0", 16)));
  EXPECT_NE(HarlGame::Xxtea::Encrypt(plain, "abc"), HarlGame::Xxtea::Encrypt(plain, "abd"));
}

TEST(Xxtea, LengthWordMustLeaveLessThanOneWordOfPadding) {
  // Three words: two of data, then the length. Valid lengths are 5 to 8.
  struct Case {
    std::uint32_t length;
    bool accepted;
  };
  for (const Case& c : {Case{0, false}, Case{4, false}, Case{5, true}, Case{7, true}, Case{8, true},
                        Case{9, false}, Case{12, false}, Case{0xFFFFFFFFu, false}}) {
    // The data words spell "abcd" and "efgh". Enciphering at word level allows length words that
    // Encrypt would not write: 4 would leave a whole word unused, 9 would reach past the data, and
    // 5 gives "abcde".
    std::vector<std::uint32_t> words{0x64636261, 0x68676665, c.length};
    const auto key = HarlGame::Xxtea::MakeKey("k");
    HarlGame::Xxtea::EncryptWords(words, key);
    Bytes block;
    for (std::uint32_t word : words) ScriptArchiveFixtures::AppendI32(block, static_cast<std::int32_t>(word));

    const auto plain = HarlGame::Xxtea::Decrypt(block, "k");
    ASSERT_EQ(plain.has_value(), c.accepted) << c.length;
    if (c.accepted) {
      EXPECT_EQ(*plain, ToBytes(std::string_view("abcdefgh", c.length)));
    }
  }
}

TEST(Xxtea, BlocksShorterThanTwoWordsAreNotCiphered) {
  EXPECT_EQ(HarlGame::Xxtea::Encrypt({}, "k"), Bytes{});
  EXPECT_EQ(HarlGame::Xxtea::Decrypt({}, "k"), Bytes{});
  // One word: taken as it stands, so it is only its own length word, which must be zero.
  EXPECT_EQ(HarlGame::Xxtea::Decrypt(Bytes{0, 0, 0, 0}, "k"), Bytes{});
  EXPECT_EQ(HarlGame::Xxtea::Decrypt(Bytes{0}, "k"), Bytes{});
  EXPECT_FALSE(HarlGame::Xxtea::Decrypt(Bytes{1, 0, 0, 0}, "k").has_value());
  // Just the top bit is set, so the length is nonzero whether it is read as signed or unsigned.
  EXPECT_FALSE(HarlGame::Xxtea::Decrypt(Bytes{0, 0, 0, 0x80}, "k").has_value());
}

TEST(Xxtea, WrongKeyFailsTheLengthCheck) {
  // For 250 data words the length word must lie between 997 and 1000, four values out of 2^32, so
  // a wrongly deciphered block passes only by rare chance. The fixed seed keeps the outcome the
  // same on each run.
  const Bytes block = HarlGame::Xxtea::Encrypt(Random(1000, 3), "right key 123456");
  EXPECT_FALSE(HarlGame::Xxtea::Decrypt(block, "wrong key 123456").has_value());
  Bytes damaged = block;
  // One flipped bit in the middle of the data is enough, because deciphering spreads it over the
  // block as far as the length word.
  damaged[500] ^= 0x01;
  EXPECT_FALSE(HarlGame::Xxtea::Decrypt(damaged, "right key 123456").has_value());
}

}  // namespace
