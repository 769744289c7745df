/*
 * Reads and writes the host's settings by name through one table of typed pointers to the static
 * fields. Text and JSON input take separate parsing paths, but both look the name up with
 * RequireField and end in AppConstField::Set, which checks the kind once more before storing. Bad
 * input raises Engine::ArgumentError with the field's name and what it expected. Fields keep no
 * record of where a value came from, so the last write wins.
 */
#include "core/AppConst.h"

#include <array>
#include <charconv>
#include <limits>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/AsciiText.h"
#include "engine/Errors.h"

namespace HarlGame {

namespace {

// Each entry holds the address of the live static, and the pointer's type alone decides the
// field's kind. A field added to AppConst needs an entry here and a larger array size, or lookups
// by name won't find it.
const std::array<AppConstField, 32> kFields = {{
    {"EditorMode", &AppConst::EditorMode},
    {"LoadAsync", &AppConst::LoadAsync},
    {"AppName", &AppConst::AppName},
    {"FrameworkRoot", &AppConst::FrameworkRoot},
    {"ChannelId", &AppConst::ChannelId},
    {"PlatformId", &AppConst::PlatformId},
    {"IsResUpdate", &AppConst::IsResUpdate},
    {"RequestUpdateUrl", &AppConst::RequestUpdateUrl},
    {"ResUpdateUrl", &AppConst::ResUpdateUrl},
    {"ClientUpdateUrl", &AppConst::ClientUpdateUrl},
    {"ResVersion", &AppConst::ResVersion},
    {"ExtName", &AppConst::ExtName},
    {"SrcDir", &AppConst::SrcDir},
    {"ResDir", &AppConst::ResDir},
    {"AssetDir", &AppConst::AssetDir},
    {"LuaTempDir", &AppConst::LuaTempDir},
    {"LuaBundleMode", &AppConst::LuaBundleMode},
    {"UserId", &AppConst::UserId},
    {"SocketPort", &AppConst::SocketPort},
    {"SocketAddress", &AppConst::SocketAddress},
    {"timeout", &AppConst::timeout},
    {"heartbeat", &AppConst::heartbeat},
    {"IsScriptEncrypt", &AppConst::IsScriptEncrypt},
    {"IsResEncrypt", &AppConst::IsResEncrypt},
    {"IsABNameEncrypt", &AppConst::IsABNameEncrypt},
    {"xxteaKey", &AppConst::xxteaKey},
    {"xxteaSign", &AppConst::xxteaSign},
    {"pauseBattle", &AppConst::pauseBattle},
    {"banshu", &AppConst::banshu},
    {"MiniGameId", &AppConst::MiniGameId},
    {"PackageMiniGameId", &AppConst::PackageMiniGameId},
    {"DefaultMiniGameId", &AppConst::DefaultMiniGameId},
}};

// The variant index doubles as the kind: an std::int32_t value has index 1, which is Int. This
// holds only while AppConstFieldKind, AppConstValue and Storage list their alternatives in the
// same order.
std::string_view ValueKindName(const AppConstValue& value) {
  return AppConstFieldKindName(static_cast<AppConstFieldKind>(value.index()));
}

[[noreturn]] void RaiseWrongForm(const AppConstField& field, std::string_view got) {
  throw Engine::ArgumentError(fmt::format("AppConst field \"{}\" expects {} {}, got {}", field.Name(),
                                          field.Kind() == AppConstFieldKind::Int ? "an" : "a",
                                          AppConstFieldKindName(field.Kind()), got));
}

const AppConstField& RequireField(std::string_view name) {
  const AppConstField* field = AppConst::FindField(name);
  if (!field) throw Engine::ArgumentError(fmt::format("unknown AppConst field \"{}\"", name));
  return *field;
}

AppConstValue ValueFromJson(const AppConstField& field, const nlohmann::json& value) {
  switch (field.Kind()) {
    case AppConstFieldKind::Bool:
      if (value.is_boolean()) return value.get<bool>();
      break;
    case AppConstFieldKind::Int:
      // The unsigned test must come first, because is_number_integer is also true for unsigned
      // values, and one above the signed 64-bit range would be misread there. 2147483648 fails the
      // limit and falls through to the error, -5 takes the second branch, and 1.0 is a float and
      // matches neither.
      if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
          return static_cast<std::int32_t>(number);
        }
      } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= std::numeric_limits<std::int32_t>::min() &&
            number <= std::numeric_limits<std::int32_t>::max()) {
          return static_cast<std::int32_t>(number);
        }
      }
      break;
    case AppConstFieldKind::String:
      if (value.is_string()) return value.get<std::string>();
      break;
  }
  // Reached by a wrong JSON type and by an integer out of range alike, so the message carries both
  // the type name and the value.
  RaiseWrongForm(field, fmt::format("{} {}", value.type_name(), value.dump()));
}

}  // namespace

std::string_view AppConstFieldKindName(AppConstFieldKind kind) {
  switch (kind) {
    case AppConstFieldKind::Bool:
      return "bool";
    case AppConstFieldKind::Int:
      return "int";
    case AppConstFieldKind::String:
      return "string";
  }
  return "unknown";
}

AppConstValue AppConstField::Get() const {
  return std::visit([](auto* target) { return AppConstValue(*target); }, m_storage);
}

void AppConstField::Set(const AppConstValue& value) const {
  // Comparing the indices first means the std::get below can't throw std::bad_variant_access, and
  // the caller gets an error that names the field.
  if (value.index() != m_storage.index())
    RaiseWrongForm(*this, fmt::format("{} value", ValueKindName(value)));
  std::visit(
      [&value](auto* target) {
        using Target = std::remove_pointer_t<decltype(target)>;
        *target = std::get<Target>(value);
      },
      m_storage);
}

void AppConstField::SetFromText(std::string_view text) const {
  const auto quoted = [text] { return fmt::format("\"{}\"", text); };
  switch (Kind()) {
    case AppConstFieldKind::Bool:
      if (Engine::Ascii::EqualsIgnoreCase(text, "true")) {
        Set(true);
      } else if (Engine::Ascii::EqualsIgnoreCase(text, "false")) {
        Set(false);
      } else {
        RaiseWrongForm(*this, quoted());
      }
      return;
    case AppConstFieldKind::Int: {
      std::int32_t number = 0;
      // from_chars stops at the first character that isn't a digit, so the end position is
      // compared as well: "12x" parses 12 but is refused. A leading minus is accepted; a plus
      // sign, a leading space or a number beyond 32 bits is not.
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
      if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        RaiseWrongForm(*this, quoted());
      }
      Set(number);
      return;
    }
    case AppConstFieldKind::String:
      Set(std::string(text));
      return;
  }
}

void AppConst::Init(bool runningInWindowsEditor) {
  EditorMode = runningInWindowsEditor;
}

void AppConst::Init() {
  Init(Engine::Application::platform() == Engine::RuntimePlatform::WindowsEditor);
}

std::span<const AppConstField> AppConst::Fields() {
  return kFields;
}

const AppConstField* AppConst::FindField(std::string_view name) {
  for (const auto& field : kFields) {
    if (field.Name() == name) return &field;
  }
  return nullptr;
}

void AppConst::SetField(std::string_view name, std::string_view text) {
  RequireField(name).SetFromText(text);
}

void AppConst::SetFieldAssignment(std::string_view assignment) {
  // Later equals signs belong to the value: "AppName=a=b" stores "a=b", and "UserId=" stores an
  // empty string. Nothing is trimmed, so a space before the sign becomes part of the name and the
  // lookup fails.
  const auto equals = assignment.find('=');
  if (equals == std::string_view::npos) {
    throw Engine::ArgumentError(
        fmt::format("AppConst setting \"{}\" is not of the form Field=Value", assignment));
  }
  SetField(assignment.substr(0, equals), assignment.substr(equals + 1));
}

void AppConst::SetFields(const nlohmann::json& settings) {
  if (!settings.is_object()) {
    throw Engine::ArgumentError(
        fmt::format("AppConst settings must be a JSON object, got {}", settings.type_name()));
  }
  // Holds the converted values until the whole object has passed. The stored field pointers stay
  // valid because they point into the static table.
  std::vector<std::pair<const AppConstField*, AppConstValue>> checked;
  checked.reserve(settings.size());
  for (const auto& [name, value] : settings.items()) {
    const AppConstField& field = RequireField(name);
    checked.emplace_back(&field, ValueFromJson(field, value));
  }
  // No kind error can arise here, since ValueFromJson has already returned the alternative that
  // matches each field.
  for (const auto& [field, value] : checked) field->Set(value);
}

}  // namespace HarlGame
