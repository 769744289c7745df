#pragma once
// Stand-alone LZMA (".lzma") streams through liblzma: a 13-byte header (properties byte, dictionary size,
// 64-bit uncompressed size where all ones means "unknown, ended by an end marker"), then the coded data.
// Pure functions, safe from any thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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

// Decodes one stream step by step into the caller's buffers, taking its input in pieces of at most
// kInputPiece bytes, so that a caller can write out or release what is done as it goes. At most
// `maxOutput` bytes come out; bytes after the end of the stream are ignored. The stream's memory must
// outlive the decoder, but bytes before Consumed() are no longer read.
class AloneDecoder {
 public:
  static constexpr std::size_t kInputPiece = 1 << 20;

  // Throws DecodeError for a bad header or a declared size above maxOutput.
  AloneDecoder(std::span<const std::uint8_t> stream, std::size_t maxOutput);
  ~AloneDecoder();
  AloneDecoder(const AloneDecoder&) = delete;
  AloneDecoder& operator=(const AloneDecoder&) = delete;

  // Fills `out` as far as the stream goes: fewer bytes than out.size() only at the end of the stream.
  // Throws DecodeError (damaged or cut-off data, more output than maxOutput).
  std::size_t Read(std::span<std::uint8_t> out);
  bool Ended() const;
  // Bytes of the stream taken so far (header included).
  std::size_t Consumed() const;
  // The size the header declares, or the limit when it declares none.
  std::uint64_t OutputBound() const;
  bool SizeDeclared() const;

 private:
  struct State;
  std::unique_ptr<State> m;
};

// Decodes one whole stream into at most `maxOutput` bytes. A stream that declares its size is decoded
// straight into a buffer of exactly that size; one without grows its buffer in steps up to the limit.
// Bytes after the end of the stream are ignored. `consumed`, when set, is told after each step how many
// bytes of the stream have been taken (so the caller may release them). Throws DecodeError.
std::vector<std::uint8_t> DecodeAlone(std::span<const std::uint8_t> stream, std::size_t maxOutput,
                                      const std::function<void(std::size_t)>& consumed = {});

// Encodes with the given preset (0-9, as the xz tool's levels). The header records the uncompressed
// size and the data also end with an end marker, so readers that rely on either accept the stream.
std::vector<std::uint8_t> EncodeAlone(std::span<const std::uint8_t> data, std::uint32_t preset = 6);

}  // namespace HarlGame::Lzma
