#include "engine/PersistentSettings.h"

#include <sqlite3.h>

#include <filesystem>
#include <optional>

#include "engine/Application.h"
#include "engine/Console.h"

namespace Engine {

namespace {

// Values keep their kind so that GetInt on a string setting falls back to the default, as callers expect.
enum Kind { kString = 0, kInt = 1, kFloat = 2 };

class Store {
 public:
  static Store& Instance() {
    static Store store;
    return store;
  }

  ~Store() { Close(); }

  void Close() {
    if (m_db != nullptr) sqlite3_close(m_db);
    m_db = nullptr;
  }

  sqlite3* Db() {
    if (m_db == nullptr) Open();
    return m_db;
  }

 private:
  void Open() {
    const std::string path = PersistentSettings::FilePath();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) {
      Console::Error("settings store " + path + " could not be opened (" + sqlite3_errmsg(m_db) +
                     "); settings are kept in memory for this run");
      sqlite3_close(m_db);
      sqlite3_open(":memory:", &m_db);
    }
    sqlite3_busy_timeout(m_db, 2000);
    Exec("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value)");
  }

  void Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      Console::Error(std::string("settings store: ") + (message ? message : "unknown error"));
    }
    sqlite3_free(message);
  }

  sqlite3* m_db = nullptr;
};

class Statement {
 public:
  explicit Statement(const char* sql) {
    if (sqlite3_prepare_v2(Store::Instance().Db(), sql, -1, &m_stmt, nullptr) != SQLITE_OK) m_stmt = nullptr;
  }
  ~Statement() { sqlite3_finalize(m_stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, std::string_view text) {
    sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int index, int value) {
    sqlite3_bind_int(m_stmt, index, value);
    return *this;
  }
  Statement& Bind(int index, double value) {
    sqlite3_bind_double(m_stmt, index, value);
    return *this;
  }
  bool Step() {
    if (m_stmt == nullptr) return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      Console::Error(std::string("settings store: ") + sqlite3_errmsg(Store::Instance().Db()));
    }
    return rc == SQLITE_ROW;
  }
  sqlite3_stmt* Raw() const { return m_stmt; }

 private:
  sqlite3_stmt* m_stmt = nullptr;
};

template <class T>
void Put(std::string_view key, Kind kind, T value) {
  Statement stmt(
      "INSERT INTO settings (key, kind, value) VALUES (?1, ?2, ?3) "
      "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
  stmt.Bind(1, key).Bind(2, static_cast<int>(kind)).Bind(3, value);
  stmt.Step();
}

// Reads the value of a key if it has the wanted kind; the statement stays alive for the column read.
template <class Read>
auto Get(std::string_view key, Kind kind, Read read) -> std::optional<decltype(read(nullptr))> {
  Statement stmt("SELECT value FROM settings WHERE key = ?1 AND kind = ?2");
  stmt.Bind(1, key).Bind(2, static_cast<int>(kind));
  if (!stmt.Step()) return std::nullopt;
  return read(stmt.Raw());
}

}  // namespace

std::string PersistentSettings::FilePath() {
  return (std::filesystem::path(Application::persistentDataPath()) / "settings.db").string();
}

std::string PersistentSettings::GetString(std::string_view key, std::string_view defaultValue) {
  auto value = Get(key, kString, [](sqlite3_stmt* s) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
  });
  return value ? *value : std::string(defaultValue);
}

void PersistentSettings::SetString(std::string_view key, std::string_view value) {
  Put(key, kString, value);
}

int PersistentSettings::GetInt(std::string_view key, int defaultValue) {
  return Get(key, kInt, [](sqlite3_stmt* s) { return sqlite3_column_int(s, 0); }).value_or(defaultValue);
}

void PersistentSettings::SetInt(std::string_view key, int value) {
  Put(key, kInt, value);
}

float PersistentSettings::GetFloat(std::string_view key, float defaultValue) {
  return Get(key, kFloat, [](sqlite3_stmt* s) { return static_cast<float>(sqlite3_column_double(s, 0)); })
      .value_or(defaultValue);
}

void PersistentSettings::SetFloat(std::string_view key, float value) {
  Put(key, kFloat, static_cast<double>(value));
}

bool PersistentSettings::HasKey(std::string_view key) {
  Statement stmt("SELECT 1 FROM settings WHERE key = ?1");
  stmt.Bind(1, key);
  return stmt.Step();
}

void PersistentSettings::DeleteKey(std::string_view key) {
  Statement stmt("DELETE FROM settings WHERE key = ?1");
  stmt.Bind(1, key);
  stmt.Step();
}

void PersistentSettings::DeleteAll() {
  Statement("DELETE FROM settings").Step();
}

void PersistentSettings::Close() {
  Store::Instance().Close();
}

}  // namespace Engine
