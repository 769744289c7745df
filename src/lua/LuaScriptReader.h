#pragma once
// The game's scripts, read once from the script archive and kept in memory by path; the script loader
// serves `require` from here. Main thread only: the table is plain static state without a lock.
//
// The archive reaches the host as the text asset `tarFileName` of its own bundle. Reading it from those
// bytes is LoadFromBytes; LoadFromAsset adds the "no asset" outcome of the asset request. Both take the
// cipher settings from AppConst (IsScriptEncrypt, xxteaKey, xxteaSign) at the time of the call.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lua/ScriptArchive.h"

namespace HarlGame {

class LuaScriptReader {
 public:
  LuaScriptReader() = delete;

  // Script path -> bytes. Filled by the reads below, never cleared.
  static inline ScriptDictionary luaDict_;
  // Resource path of the archive asset.
  static inline std::string tarFileName = "scripts";

  static bool HasFile(const std::string& fileName);
  // The stored bytes; valid until a later read replaces that path. Throws Engine::OutOfRangeError for a
  // path that is not stored (callers ask HasFile first).
  static const std::vector<std::uint8_t>& GetData(const std::string& fileName);

  // Reads an archive into luaDict_, adding to and replacing what is there. Throws ScriptArchiveError;
  // records read before the error stay.
  static void LoadFromBytes(std::span<const std::uint8_t> archive);

  // The asset request's result: nullptr when the asset was missing or unreadable, which writes
  // "Init Script Bytes Read failed!" to the plain console channel, leaves luaDict_ as it is and returns
  // false. Otherwise reads the bytes as LoadFromBytes does and returns true.
  static bool LoadFromAsset(const std::vector<std::uint8_t>* assetBytes);
};

}  // namespace HarlGame
