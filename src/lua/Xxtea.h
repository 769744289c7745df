#pragma once
// XXTEA (Corrected Block TEA) with the common byte-array conventions: the key is the text's bytes cut or
// zero-padded to 16 bytes, data travel as 32-bit little-endian words, and the enciphered block carries the
// plain text's length as one extra word so that decryption can tell a wrong key from a right one.
// Pure functions, safe from any thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace HarlGame::Xxtea {

using Key = std::array<std::uint32_t, 4>;

// The key text's bytes, cut or padded with zero bytes to 16, read as four little-endian words.
Key MakeKey(std::string_view keyText);

// The block cipher itself, in place. Fewer than two words are left unchanged.
void EncryptWords(std::span<std::uint32_t> words, const Key& key);
void DecryptWords(std::span<std::uint32_t> words, const Key& key);

// Plain text -> block: zero-pad to whole words, append the length word, encipher. Empty in, empty out.
std::vector<std::uint8_t> Encrypt(std::span<const std::uint8_t> plain, std::string_view keyText);

// Deciphers a block of whole words (its size a multiple of 4) where it lies; the plain text is then its
// first bytes. Gives the plain text's length, or nothing as Decrypt does (then the block is left
// deciphered but meaningless). An empty block gives 0.
std::optional<std::size_t> DecryptInPlace(std::span<std::uint8_t> block, std::string_view keyText);

// Block -> plain text, or nothing when the length word does not fit the block (a wrong key or damaged
// data); an empty block gives an empty result.
std::optional<std::vector<std::uint8_t>> Decrypt(std::span<const std::uint8_t> block,
                                                 std::string_view keyText);

}  // namespace HarlGame::Xxtea
