#pragma once
// Builds script archives in the layout that ReadScriptArchive reads (see ScriptArchive.h): the packing
// tool's side, also used by tests. Pure functions, safe from any thread.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lua/ScriptArchive.h"

namespace HarlGame {

struct ScriptRecord {
  std::string name;  // UTF-8 path with "/" between folders, e.g. "ui/login/Panel.lua"
  std::vector<std::uint8_t> data;
};

// The number that the nameLength field holds for a UTF-8 name: its characters counted in UTF-16 units,
// the string length of the platforms the format comes from (equal to the code points below U+10000).
// Throws ScriptArchiveError for a name that is not valid UTF-8.
std::int32_t ScriptNameLength(std::string_view utf8Name);

// The record block: records in the given order, no count, no terminator.
std::vector<std::uint8_t> WriteScriptRecords(std::span<const ScriptRecord> records);

// The whole archive. With `cipher.enabled` the LZMA stream is enciphered under `cipher.key` and preceded
// by `cipher.sign`. Throws ScriptArchiveError when the scripts exceed the format's 2 GiB limit.
std::vector<std::uint8_t> WriteScriptArchive(std::span<const ScriptRecord> records,
                                             const ScriptArchiveCipher& cipher, std::uint32_t lzmaPreset = 6);

}  // namespace HarlGame
