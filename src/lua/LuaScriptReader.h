#pragma once
// The game's scripts, read once from the script archive and kept in memory by path; the script loader
// serves `require` from here. Main thread only: the table is plain static state without a lock.
//
// InitReader loads the archive asset `tarFileName` through the resource manager and reads it; the
// hot update runs it to its end before the logic systems are registered. The deciphering and decoding run
// on the engine's background worker while frames go on (the panel shows); the table is filled on the main
// thread when they are done. LoadFromBytes is the read itself, in the calling thread, for archive bytes
// from anywhere. Both take the cipher settings from AppConst (IsScriptEncrypt, xxteaKey, xxteaSign) at the
// time the read starts. Each script is a view into its archive's decoded block (lua/ScriptArchive.h).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/Routine.h"
#include "lua/ScriptArchive.h"

namespace HarlGame {

class LuaScriptReader {
 public:
  LuaScriptReader() = delete;

  // Script path -> bytes. Filled by the reads below, never cleared.
  static inline ScriptDictionary luaDict_;
  // Resource path of the archive asset.
  static inline std::string tarFileName = "scripts";

  // Requests the archive asset and waits for it, reads it, then gives the bundle's reference back
  // (keeping objects already loaded from it). A missing or unreadable asset writes "Init Script Bytes
  // Read failed!" to the plain console channel and ends normally after one more frame, luaDict_
  // unchanged. An unreadable archive raises ScriptArchiveError out of the routine (to the routine that
  // awaits it); the bundle then stays loaded and records read before the error stay.
  static Engine::Routine InitReader();

  static bool HasFile(const std::string& fileName);
  // The stored bytes; valid until a later read replaces that path. Throws Engine::OutOfRangeError for a
  // path that is not stored (callers ask HasFile first).
  static const ScriptBytes& GetData(const std::string& fileName);

  // Reads an archive into luaDict_, adding to and replacing what is there. Throws ScriptArchiveError;
  // records read before the error stay.
  static void LoadFromBytes(std::span<const std::uint8_t> archive);

 private:
  static ScriptArchiveCipher Cipher();
};

}  // namespace HarlGame
