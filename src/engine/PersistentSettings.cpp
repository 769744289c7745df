// The settings live in memory, loaded whole when the store opens, and every change is written through to
// SQLite at once. Reads never touch the file, so a read right after a write returns the written value even
// when the write could not reach the disk.
//
// A store that cannot be read (not a database, damaged pages, a table of another shape) is renamed to
// "settings.db.unreadable", with its journal files, and a new one is started in its place. A store that
// cannot be opened or written for any other reason (a full disk, a missing folder, a lock held elsewhere)
// is left as it is on disk and the run goes on in memory. Each of these writes one error line.
#include "engine/PersistentSettings.h"

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <optional>
#include <variant>

#include "engine/Application.h"
#include "engine/Console.h"

namespace Engine {

namespace {

// Values keep their kind so that GetInt on a string setting falls back to the default, as callers expect.
// The variant's index is the kind stored in the table.
using Value = std::variant<std::string, int, double>;
enum Kind { kString = 0, kInt = 1, kFloat = 2 };

struct Failure {
  int code;  // the primary SQLite result code
  std::string message;
};

bool IsUnreadable(const Failure& failure) {
  return failure.code == SQLITE_CORRUPT || failure.code == SQLITE_NOTADB || failure.code == SQLITE_ERROR;
}

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : m_db(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) m_stmt = nullptr;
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
  Statement& BindValue(int index, const Value& value) {
    std::visit([&](const auto& v) { Bind(index, v); }, value);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code (also for a statement that did not prepare).
  int Step() { return m_stmt == nullptr ? sqlite3_errcode(m_db) : sqlite3_step(m_stmt); }
  sqlite3_stmt* Raw() const { return m_stmt; }

 private:
  sqlite3* m_db;
  sqlite3_stmt* m_stmt = nullptr;
};

std::string Text(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

std::optional<Value> ValueOf(sqlite3_stmt* row) {
  switch (sqlite3_column_int(row, 1)) {
    case kString:
      return Text(row, 2);
    case kInt:
      return sqlite3_column_int(row, 2);
    case kFloat:
      return sqlite3_column_double(row, 2);
    default:
      return std::nullopt;  // a kind this build does not know: left in the file, not offered
  }
}

class Store {
 public:
  static Store& Instance() {
    static Store store;
    return store;
  }

  // At process exit the log is left for the next open to read instead of being checkpointed (which flushes
  // it and the database): a closed log is as consistent as a checkpointed one. Close() still checkpoints.
  ~Store() {
    if (m_db != nullptr) sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    Close();
  }

  void Close() {
    if (m_db != nullptr) sqlite3_close(m_db);
    m_db = nullptr;
    m_values.clear();
    m_loaded = false;
  }

  const Value* Find(std::string_view key) {
    Load();
    const auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : &it->second;
  }

  void Put(std::string_view key, Value value) {
    Load();
    const auto it = m_values.insert_or_assign(std::string(key), std::move(value)).first;
    if (m_db != nullptr) Written(Write(it->first, it->second));
  }

  void Erase(std::string_view key) {
    Load();
    if (const auto it = m_values.find(key); it != m_values.end()) m_values.erase(it);
    if (m_db == nullptr) return;
    Statement stmt(m_db, "DELETE FROM settings WHERE key = ?1");
    stmt.Bind(1, key);
    Written(stmt.Step());
  }

  void EraseAll() {
    Load();
    m_values.clear();
    if (m_db == nullptr) return;
    Written(Statement(m_db, "DELETE FROM settings").Step());
  }

 private:
  void Load() {
    if (m_loaded) return;
    m_loaded = true;
    const std::string path = PersistentSettings::FilePath();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::optional<Failure> failure = Open(path);
    if (failure && IsUnreadable(*failure)) failure = StartAnew(path, *failure);
    if (failure) InMemory(path, *failure);
  }

  // Opens the file and reads every setting; on failure nothing is open and nothing is loaded.
  std::optional<Failure> Open(const std::string& path) {
    sqlite3* db = nullptr;
    std::optional<Failure> failure;
    std::map<std::string, Value, std::less<>> values;
    std::error_code ec;
    const bool created = !std::filesystem::exists(path, ec) || std::filesystem::file_size(path, ec) == 0;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
      sqlite3_busy_timeout(db, 2000);
      failure = ReadAll(db, created, values);
    } else {
      failure = FailureOf(db);
    }
    if (failure) {
      sqlite3_close(db);
      return failure;
    }
    m_db = db;
    m_values = std::move(values);
    return std::nullopt;
  }

  // A write-ahead log synced only at its checkpoints: a commit costs no flush, and a crash or power loss
  // can lose the last commits but never leaves a torn store. A store being created is set up unsynced: it
  // holds nothing yet, and a power loss that tears it only makes it unreadable, so it is started anew.
  static std::optional<Failure> ReadAll(sqlite3* db, bool created,
                                        std::map<std::string, Value, std::less<>>& values) {
    const std::string setUp =
        std::string(created ? "PRAGMA synchronous = OFF; " : "PRAGMA synchronous = NORMAL; ") +
        "PRAGMA journal_mode = WAL; "
        "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value)";
    if (sqlite3_exec(db, setUp.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
        (created &&
         sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK)) {
      return FailureOf(db);
    }
    Statement rows(db, "SELECT key, kind, value FROM settings");
    int rc = SQLITE_ROW;
    while ((rc = rows.Step()) == SQLITE_ROW) {
      if (auto value = ValueOf(rows.Raw())) values.insert_or_assign(Text(rows.Raw(), 0), std::move(*value));
    }
    if (rc != SQLITE_DONE) return FailureOf(db);
    return std::nullopt;
  }

  static Failure FailureOf(sqlite3* db) {
    if (db == nullptr) return {SQLITE_NOMEM, "out of memory"};
    return {sqlite3_errcode(db) & 0xFF, sqlite3_errmsg(db)};
  }

  int Write(std::string_view key, const Value& value) {
    Statement stmt(m_db,
                   "INSERT INTO settings (key, kind, value) VALUES (?1, ?2, ?3) "
                   "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
    stmt.Bind(1, key).Bind(2, static_cast<int>(value.index())).BindValue(3, value);
    return stmt.Step();
  }

  // Moves the unreadable store aside and opens a new one holding what is in memory now.
  std::optional<Failure> StartAnew(const std::string& path, const Failure& unreadable) {
    const std::string aside = path + ".unreadable";
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
      std::error_code ec;
      const std::string from = path + suffix;
      if (std::filesystem::exists(from, ec)) std::filesystem::rename(from, aside + suffix, ec);
      if (ec) return Failure{SQLITE_CANTOPEN, "it cannot be moved aside: " + ec.message()};
    }
    auto values = std::move(m_values);
    std::optional<Failure> failure = Open(path);
    for (auto it = values.begin(); !failure && it != values.end(); ++it) {
      if (Write(it->first, it->second) != SQLITE_DONE) failure = FailureOf(m_db);
    }
    m_values = std::move(values);
    if (failure) {
      return Failure{failure->code, unreadable.message + "; moved it to " + aside +
                                        ", and a new one fails: " + failure->message};
    }
    Console::Error("settings store " + path + " is unreadable (" + unreadable.message + "); moved it to " +
                   aside + " and started a new one");
    return std::nullopt;
  }

  void InMemory(const std::string& path, const Failure& failure) {
    if (m_db != nullptr) sqlite3_close(m_db);
    m_db = nullptr;
    Console::Error("settings store " + path + " cannot be used (" + failure.message +
                   "); settings are kept in memory for this run");
  }

  // After a write: a store found unreadable is replaced, any other failure leaves the run in memory.
  void Written(int rc) {
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return;
    const std::string path = PersistentSettings::FilePath();
    std::optional<Failure> failure = FailureOf(m_db);
    sqlite3_close(m_db);
    m_db = nullptr;
    if (IsUnreadable(*failure)) failure = StartAnew(path, *failure);
    if (failure) InMemory(path, *failure);
  }

  sqlite3* m_db = nullptr;
  bool m_loaded = false;
  std::map<std::string, Value, std::less<>> m_values;
};

template <class T>
std::optional<T> Get(std::string_view key) {
  const Value* value = Store::Instance().Find(key);
  if (value == nullptr || !std::holds_alternative<T>(*value)) return std::nullopt;
  return std::get<T>(*value);
}

}  // namespace

std::string PersistentSettings::FilePath() {
  return (std::filesystem::path(Application::persistentDataPath()) / "settings.db").string();
}

std::string PersistentSettings::GetString(std::string_view key, std::string_view defaultValue) {
  return Get<std::string>(key).value_or(std::string(defaultValue));
}

void PersistentSettings::SetString(std::string_view key, std::string_view value) {
  Store::Instance().Put(key, std::string(value));
}

int PersistentSettings::GetInt(std::string_view key, int defaultValue) {
  return Get<int>(key).value_or(defaultValue);
}

void PersistentSettings::SetInt(std::string_view key, int value) {
  Store::Instance().Put(key, value);
}

float PersistentSettings::GetFloat(std::string_view key, float defaultValue) {
  const auto value = Get<double>(key);
  return value ? static_cast<float>(*value) : defaultValue;
}

void PersistentSettings::SetFloat(std::string_view key, float value) {
  Store::Instance().Put(key, static_cast<double>(value));
}

bool PersistentSettings::HasKey(std::string_view key) {
  return Store::Instance().Find(key) != nullptr;
}

void PersistentSettings::DeleteKey(std::string_view key) {
  Store::Instance().Erase(key);
}

void PersistentSettings::DeleteAll() {
  Store::Instance().EraseAll();
}

void PersistentSettings::Close() {
  Store::Instance().Close();
}

}  // namespace Engine
