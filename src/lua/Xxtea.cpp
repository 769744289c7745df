/*
 * Enciphers and deciphers blocks of 32-bit words with XXTEA, through one pair of core templates
 * that reach their data by a small word-access type. The word functions run the cores on native
 * words; the byte functions run them on a byte buffer read as little-endian, so results are the
 * same on any machine. Encrypt adds a length word, which DecryptInPlace checks after deciphering,
 * and Decrypt is a copying wrapper around it.
 */
#include "lua/Xxtea.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>

#include "engine/Errors.h"

namespace HarlGame::Xxtea {
namespace {

// Added to sum once per round. The arithmetic is unsigned and wraps modulo 2^32, which lets
// decryption step back exactly.
constexpr std::uint32_t kDelta = 0x9e3779b9;

// Word access for the cipher rounds: native words for callers that hold words, little-endian bytes for
// the byte-array forms so that they work in the output buffer without a second copy.
struct NativeWords {
  std::uint32_t* words;
  std::uint32_t Get(std::size_t i) const { return words[i]; }
  void Set(std::size_t i, std::uint32_t value) const { words[i] = value; }
};

struct LittleEndianWords {
  unsigned char* bytes;
  std::uint32_t Get(std::size_t i) const {
    std::uint32_t value;
    // memcpy because the bytes need not be aligned for a 32-bit load.
    std::memcpy(&value, bytes + 4 * i, 4);
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap32(value);
    return value;
  }
  void Set(std::size_t i, std::uint32_t value) const {
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap32(value);
    std::memcpy(bytes + 4 * i, &value, 4);
  }
};

// y is the word after the one being changed and z the word before it, with the block treated as a
// ring. Both directions must use the same formula, or decryption would not undo encryption.
inline std::uint32_t Mix(std::uint32_t y, std::uint32_t z, std::uint32_t sum, std::uint32_t k) {
  return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k ^ z));
}

template <class Words>
void EncryptCore(Words v, std::size_t n, const Key& key) {
  if (n < 2) return;
  // Short blocks get more rounds: 32 for 2 words, 7 for 52, and 6 for anything longer.
  std::uint32_t rounds = static_cast<std::uint32_t>(6 + 52 / n);
  std::uint32_t sum = 0;
  std::uint32_t z = v.Get(n - 1);
  do {
    sum += kDelta;
    const std::uint32_t e = (sum >> 2) & 3;
    for (std::size_t p = 0; p < n - 1; ++p) {
      const std::uint32_t y = v.Get(p + 1);
      // z carries the word just enciphered into the next step, so the words must be visited in
      // rising order.
      z = v.Get(p) + Mix(y, z, sum, key[(p & 3) ^ e]);
      v.Set(p, z);
    }
    const std::uint32_t y = v.Get(0);
    z = v.Get(n - 1) + Mix(y, z, sum, key[((n - 1) & 3) ^ e]);
    v.Set(n - 1, z);
  } while (--rounds != 0);
}

template <class Words>
void DecryptCore(Words v, std::size_t n, const Key& key) {
  if (n < 2) return;
  std::uint32_t rounds = static_cast<std::uint32_t>(6 + 52 / n);
  // Starts at the sum that encryption ended with; the rounds then run backwards, as do the words
  // within a round.
  std::uint32_t sum = rounds * kDelta;
  std::uint32_t y = v.Get(0);
  do {
    const std::uint32_t e = (sum >> 2) & 3;
    for (std::size_t p = n - 1; p > 0; --p) {
      const std::uint32_t z = v.Get(p - 1);
      y = v.Get(p) - Mix(y, z, sum, key[(p & 3) ^ e]);
      v.Set(p, y);
    }
    const std::uint32_t z = v.Get(n - 1);
    // Word 0 comes last because encryption changed it first. Its key index is (0 & 3) ^ e, which
    // is just e.
    y = v.Get(0) - Mix(y, z, sum, key[e]);
    v.Set(0, y);
    sum -= kDelta;
  } while (--rounds != 0);
}

// Rounds up, so 5 bytes need 2 words. Dividing first avoids the overflow that adding 3 to a huge
// size could cause.
std::size_t WordCount(std::size_t bytes) {
  return bytes / 4 + (bytes % 4 != 0 ? 1 : 0);
}

}  // namespace

Key MakeKey(std::string_view keyText) {
  unsigned char bytes[16] = {};
  std::copy_n(keyText.begin(), std::min<std::size_t>(keyText.size(), 16), bytes);
  Key key;
  for (std::size_t i = 0; i < 4; ++i) key[i] = LittleEndianWords{bytes}.Get(i);
  return key;
}

void EncryptWords(std::span<std::uint32_t> words, const Key& key) {
  EncryptCore(NativeWords{words.data()}, words.size(), key);
}

void DecryptWords(std::span<std::uint32_t> words, const Key& key) {
  DecryptCore(NativeWords{words.data()}, words.size(), key);
}

std::vector<std::uint8_t> Encrypt(std::span<const std::uint8_t> plain, std::string_view keyText) {
  if (plain.empty()) return {};
  if (plain.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw Engine::ArgumentError("XXTEA: plain text of " + std::to_string(plain.size()) +
                                " bytes does not fit the 32-bit length word");
  }
  // One word more for the length: 5 bytes take 2 data words and 1 length word, 12 bytes in total.
  // Since plain is not empty, n is at least 2 and EncryptCore never skips the block.
  const std::size_t n = WordCount(plain.size()) + 1;
  std::vector<std::uint8_t> block(4 * n, 0);
  std::memcpy(block.data(), plain.data(), plain.size());
  const LittleEndianWords words{block.data()};
  words.Set(n - 1, static_cast<std::uint32_t>(plain.size()));
  EncryptCore(words, n, MakeKey(keyText));
  return block;
}

std::optional<std::size_t> DecryptInPlace(std::span<std::uint8_t> block, std::string_view keyText) {
  if (block.size() % 4 != 0) {
    throw Engine::ArgumentError("XXTEA: a block of " + std::to_string(block.size()) +
                                " bytes is not whole words and cannot be deciphered in place");
  }
  if (block.empty()) return 0;
  const std::size_t n = block.size() / 4;
  const LittleEndianWords words{block.data()};
  DecryptCore(words, n, MakeKey(keyText));
  // The length word may leave 0 to 3 bytes of padding in the last data word, never more.
  const std::uint64_t length = words.Get(n - 1);
  const std::uint64_t maxLength = 4 * static_cast<std::uint64_t>(n) - 4;
  // With n = 3, maxLength is 8 and lengths 5 to 8 pass. The 64-bit type keeps length + 3 from
  // wrapping round for a length near 2^32.
  if (length > maxLength || length + 3 < maxLength) return std::nullopt;
  return static_cast<std::size_t>(length);
}

std::optional<std::vector<std::uint8_t>> Decrypt(std::span<const std::uint8_t> block,
                                                 std::string_view keyText) {
  if (block.empty()) return std::vector<std::uint8_t>{};
  // Padding to whole words means DecryptInPlace does not raise for an uneven size; the input
  // itself stays untouched.
  std::vector<std::uint8_t> plain(4 * WordCount(block.size()), 0);
  std::memcpy(plain.data(), block.data(), block.size());
  const std::optional<std::size_t> length = DecryptInPlace(plain, keyText);
  if (!length) return std::nullopt;
  plain.resize(*length);
  return plain;
}

}  // namespace HarlGame::Xxtea
