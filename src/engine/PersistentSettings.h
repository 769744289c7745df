#pragma once
// Persistent key/value settings, stored in an SQLite file "settings.db" in the persistent-data folder.
// Every write is committed at once, so a value written is still there after the process is killed, and a
// read always returns the last value written in this run, whatever became of the file. A file that is not
// a readable store is moved aside ("settings.db.unreadable") and a new one is started; when the store
// cannot be opened or written (a full disk, no folder), the settings live in memory for the rest of the
// run. Each of these writes one error line. Main thread only.
#include <string>
#include <string_view>

namespace Engine {

class PersistentSettings {
 public:
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});
  static void SetString(std::string_view key, std::string_view value);
  static int GetInt(std::string_view key, int defaultValue = 0);
  static void SetInt(std::string_view key, int value);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  static void SetFloat(std::string_view key, float value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  // Writes are already durable; kept for callers that flush explicitly.
  static void Save() {}
  // Closes the store; the next access reopens it (at the current persistent-data folder).
  static void Close();
  static std::string FilePath();
};

}  // namespace Engine
