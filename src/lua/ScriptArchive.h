#pragma once
// The script archive: every Lua script of the game in one file.
//
//   plainSize  int32 LE   size of the record block after decompression, never negative
//   payload               either marker bytes + XXTEA block whose plain text is the LZMA stream,
//                         or the LZMA stream itself (".lzma" layout)
//   records               nameLength int32 LE (characters), name (UTF-8), dataLength int32 LE, data
//
// The record block is exactly plainSize bytes; when the LZMA stream yields fewer, the rest reads as zero
// bytes, but a name or data part that runs into those zeros keeps only the bytes the stream produced.
// Pure functions, safe from any thread; the dictionary passed in is the caller's to guard.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Errors.h"

namespace HarlGame {

// A script's bytes: a view into the decoded record block, which every script of the block keeps alive, so
// the scripts cost the block once and nothing more. Made from a byte array it owns that array.
class ScriptBytes {
 public:
  ScriptBytes() = default;
  // `block` owns the memory `bytes` lie in.
  ScriptBytes(std::shared_ptr<const void> block, std::span<const std::uint8_t> bytes)
      : m_block(std::move(block)), m_bytes(bytes) {}
  // Implicit: a byte array stands for its bytes wherever a script's bytes are asked for.
  ScriptBytes(std::vector<std::uint8_t> own)
      : ScriptBytes(std::make_shared<const std::vector<std::uint8_t>>(std::move(own))) {}

  std::span<const std::uint8_t> Bytes() const { return m_bytes; }
  const std::uint8_t* data() const { return m_bytes.data(); }
  std::size_t size() const { return m_bytes.size(); }
  bool empty() const { return m_bytes.empty(); }
  auto begin() const { return m_bytes.begin(); }
  auto end() const { return m_bytes.end(); }
  std::vector<std::uint8_t> ToVector() const { return {m_bytes.begin(), m_bytes.end()}; }

  bool operator==(const ScriptBytes& other) const {
    return m_bytes.size() == other.m_bytes.size() &&
           std::equal(m_bytes.begin(), m_bytes.end(), other.m_bytes.begin());
  }

 private:
  explicit ScriptBytes(const std::shared_ptr<const std::vector<std::uint8_t>>& own)
      : m_block(own), m_bytes(*own) {}

  std::shared_ptr<const void> m_block;
  std::span<const std::uint8_t> m_bytes;
};

// Script path ("Main.lua", "ui/login/Panel.lua") -> the script's bytes. Paths compare exactly.
using ScriptDictionary = std::unordered_map<std::string, ScriptBytes>;

// Anything that makes an archive unreadable: too short, negative sizes, a block that does not decipher,
// a damaged LZMA stream, more data than plainSize.
class ScriptArchiveError : public Engine::Error {
 public:
  using Engine::Error::Error;
};

struct ScriptArchiveCipher {
  bool enabled = true;    // look for the marker; without it the payload is taken as plain LZMA
  std::string_view key;   // XXTEA key text (16 characters)
  std::string_view sign;  // marker that opens an enciphered payload
};

// A whole read, made without a dictionary so that it can run on any thread: the records in block order
// and, when the archive is unreadable, the error that ended the read after them.
struct DecodedScripts {
  std::vector<std::pair<std::string, ScriptBytes>> records;
  std::exception_ptr error;
};

// Reads a whole archive. The archive's bytes are deciphered where they lie and freed as soon as the LZMA
// stream is decoded, so the read holds at most the archive and the record block at once; the records are
// views into the block. Raises nothing: an unreadable archive gives its ScriptArchiveError in `error`.
DecodedScripts DecodeScriptArchive(std::vector<std::uint8_t> archive, const ScriptArchiveCipher& cipher);

// Stores the records into `scripts` in order (a later one replaces an entry of the same path), then
// rethrows the read's error, if any.
void StoreScripts(DecodedScripts&& decoded, ScriptDictionary& scripts);

// DecodeScriptArchive of a copy of `archive`, then StoreScripts. Throws ScriptArchiveError; records stored
// before the error stay stored.
void ReadScriptArchive(std::span<const std::uint8_t> archive, const ScriptArchiveCipher& cipher,
                       ScriptDictionary& scripts);

// What a streamed read hands over, record by record in block order: Begin with the path, then the data in
// pieces (none for empty data), then End. A piece is valid only during its call.
class ScriptRecordSink {
 public:
  virtual ~ScriptRecordSink() = default;
  virtual void Begin(const std::string& name) = 0;
  virtual void Data(std::span<const std::uint8_t> piece) = 0;
  virtual void End() = 0;
};

// Reads a whole archive as DecodeScriptArchive does, but hands each record to `sink` while the LZMA stream
// decodes, holding only the archive and a small window of the block. Throws ScriptArchiveError (and
// whatever the sink throws); the records handed over before the error stay handed over.
void StreamScriptArchive(std::vector<std::uint8_t> archive, const ScriptArchiveCipher& cipher,
                         ScriptRecordSink& sink);

// Reads the records of a block of `blockSize` bytes of which `decoded` holds the first ones and the
// rest are zero. Stops quietly where fewer than 4 bytes are left for a length field (so a record cut off
// before its data length is dropped); a name or data cut off by the end of the decoded bytes is stored
// shortened to them. A negative length throws ScriptArchiveError.
void ReadScriptRecords(std::span<const std::uint8_t> decoded, std::size_t blockSize,
                       ScriptDictionary& scripts);

}  // namespace HarlGame
