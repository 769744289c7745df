#pragma once
// The host's settings: static fields with built-in defaults, in declaration order. `EditorMode` is decided
// at start-up by Init; the hot update replaces a few (IsResUpdate, ResUpdateUrl, ClientUpdateUrl,
// ResVersion); the scripts read and write every one. A value written is seen by every operation that
// reads the field afterwards; nothing is validated here (an empty SocketAddress only shows when a connect
// fails).
//
// The field table (Fields, FindField) names every field with its kind and reads or writes it as a variant;
// the host configuration, the command line ("Field=Value") and the Lua registration all go through it.
//
// Thread rules: plain statics without locks, written on the main thread (start-up, hot update, scripts).
// Defaults are in place once static initialisation is done: do not read these from another file's static
// initialisers.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "core/AppConstDefaults.h"

namespace HarlGame {

enum class AppConstFieldKind { Bool, Int, String };

// "bool", "int" or "string", for messages.
std::string_view AppConstFieldKindName(AppConstFieldKind kind);

using AppConstValue = std::variant<bool, std::int32_t, std::string>;

// One field of AppConst: its name and where its value lives.
class AppConstField {
 public:
  using Storage = std::variant<bool*, std::int32_t*, std::string*>;

  constexpr AppConstField(std::string_view name, Storage storage) : m_name(name), m_storage(storage) {}

  std::string_view Name() const { return m_name; }
  AppConstFieldKind Kind() const { return static_cast<AppConstFieldKind>(m_storage.index()); }
  AppConstValue Get() const;
  // Raises Engine::ArgumentError when the value's kind is not the field's.
  void Set(const AppConstValue& value) const;
  // Parses `text` by the field's kind: true/false (any case) for bool, a decimal 32-bit integer for int,
  // the text itself for string. Raises Engine::ArgumentError for a text of the wrong form.
  void SetFromText(std::string_view text) const;

 private:
  std::string_view m_name;
  Storage m_storage;
};

class AppConst {
 public:
  static inline bool EditorMode = true;
  static inline bool LoadAsync = true;
  static inline std::string AppName = "src";
  static inline std::string FrameworkRoot;
  static inline std::string ChannelId = "0";
  static inline std::string PlatformId = "velka_union";
  static inline bool IsResUpdate = true;
  static inline std::string RequestUpdateUrl{AppConstDefaults::RequestUpdateUrl};
  static inline std::string ResUpdateUrl{AppConstDefaults::ResUpdateUrl};
  static inline std::string ClientUpdateUrl{AppConstDefaults::ClientUpdateUrl};
  static inline std::string ResVersion = "1.1.0.4";
  static inline std::string ExtName{AppConstDefaults::ExtName};
  static inline std::string SrcDir = "src";
  static inline std::string ResDir = "res";
  static inline std::string AssetDir = "StreamingAssets";
  static inline std::string LuaTempDir = "Lua/";
  static inline bool LuaBundleMode = false;
  static inline std::string UserId;
  static inline std::int32_t SocketPort = 0;
  static inline std::string SocketAddress;
  static inline std::int32_t timeout = 5000;     // connect time-out, milliseconds
  static inline std::int32_t heartbeat = 10000;  // heartbeat period and first delay, milliseconds
  static inline bool IsScriptEncrypt = true;
  static inline bool IsResEncrypt = true;
  static inline bool IsABNameEncrypt = true;
  static inline std::string xxteaKey{AppConstDefaults::XxteaKey};
  static inline std::string xxteaSign{AppConstDefaults::XxteaSign};
  static inline bool pauseBattle = false;
  static inline bool banshu = false;
  static inline std::int32_t MiniGameId = 0;
  static inline std::int32_t PackageMiniGameId = 0;
  static inline std::int32_t DefaultMiniGameId = 0;

  // Start-up: editor mode is on exactly when the engine runs in its Windows editor.
  static void Init(bool runningInWindowsEditor);
  // The same, asking the engine which platform it runs on (the scripts' form).
  static void Init();

  // Every field, in declaration order.
  static std::span<const AppConstField> Fields();
  // Null for an unknown name (names are case-sensitive).
  static const AppConstField* FindField(std::string_view name);
  // Raises Engine::ArgumentError for an unknown name or a text of the wrong form.
  static void SetField(std::string_view name, std::string_view text);
  // "Field=Value", split at the first "=": the host command line's form.
  static void SetFieldAssignment(std::string_view assignment);
  // Every member of a JSON object names a field; its JSON type must be the field's (boolean, integer within
  // 32 bits, string). All members are checked before any field changes, so a bad object changes nothing.
  static void SetFields(const nlohmann::json& settings);
};

}  // namespace HarlGame
