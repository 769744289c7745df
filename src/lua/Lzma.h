#pragma once
// Stand-alone LZMA (".lzma") streams through liblzma: a 13-byte header (properties byte, dictionary size,
// 64-bit uncompressed size where all ones means "unknown, ended by an end marker"), then the coded data.
// Pure functions, safe from any thread.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/Errors.h"

namespace HarlGame::Lzma {

inline constexpr std::size_t kAloneHeaderSize = 13;

class DecodeError : public Engine::Error {
 public:
  enum class Kind {
    Corrupt,         // bad header, bad data, cut-off stream, not enough memory
    OutputTooLarge,  // the stream declares or produces more than the caller's limit
  };
  DecodeError(Kind kind, const std::string& message) : Engine::Error(message), m_kind(kind) {}
  Kind kind() const { return m_kind; }

 private:
  Kind m_kind;
};

// Decodes one whole stream into at most `maxOutput` bytes. A stream that declares its size is decoded
// straight into a buffer of exactly that size; one without grows its buffer in steps up to the limit.
// Bytes after the end of the stream are ignored. Throws DecodeError.
std::vector<std::uint8_t> DecodeAlone(std::span<const std::uint8_t> stream, std::size_t maxOutput);

// Encodes with the given preset (0-9, as the xz tool's levels). The header records the uncompressed
// size and the data also end with an end marker, so readers that rely on either accept the stream.
std::vector<std::uint8_t> EncodeAlone(std::span<const std::uint8_t> data, std::uint32_t preset = 6);

}  // namespace HarlGame::Lzma
