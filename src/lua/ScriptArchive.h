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
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Errors.h"

namespace HarlGame {

// Script path ("Main.lua", "ui/login/Panel.lua") -> the script's bytes. Paths compare exactly.
using ScriptDictionary = std::unordered_map<std::string, std::vector<std::uint8_t>>;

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

// Reads the whole archive and stores its records into `scripts`, replacing entries of the same path.
// Throws ScriptArchiveError; records stored before the error stay stored.
void ReadScriptArchive(std::span<const std::uint8_t> archive, const ScriptArchiveCipher& cipher,
                       ScriptDictionary& scripts);

// Reads the records of a block of `blockSize` bytes of which `decoded` holds the first ones and the
// rest are zero. Stops quietly where fewer than 4 bytes are left for a length field (so a record cut off
// before its data length is dropped); a name or data cut off by the end of the decoded bytes is stored
// shortened to them. A negative length throws ScriptArchiveError.
void ReadScriptRecords(std::span<const std::uint8_t> decoded, std::size_t blockSize,
                       ScriptDictionary& scripts);

}  // namespace HarlGame
