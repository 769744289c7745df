#include "update/VersionInfo.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace HarlGame {

namespace {

using Json = nlohmann::json;

const Json& Member(const Json& object, const char* name, const char* where) {
  const auto it = object.find(name);
  if (it == object.end())
    throw VersionInfoError(std::string("version document: no member '") + where + name + "'");
  return *it;
}

std::int32_t IntMember(const Json& object, const char* name, const char* where = "") {
  const Json& value = Member(object, name, where);
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  // The reader keeps non-negative integers unsigned.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= static_cast<std::uint64_t>(kMax))
    return static_cast<std::int32_t>(value.get<std::uint64_t>());
  if (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() >= kMin &&
      value.get<std::int64_t>() <= kMax)
    return static_cast<std::int32_t>(value.get<std::int64_t>());
  throw VersionInfoError(std::string("version document: '") + where + name +
                         "' is not a 32-bit integer: " + value.dump());
}

std::string StringMember(const Json& object, const char* name) {
  const Json& value = Member(object, name, "data.");
  if (!value.is_string())
    throw VersionInfoError(std::string("version document: 'data.") + name +
                           "' is not a string: " + value.dump());
  return value.get<std::string>();
}

}  // namespace

VersionInfo ParseVersionInfo(std::string_view text) {
  const Json document = Json::parse(text, nullptr, false);
  if (document.is_discarded()) throw VersionInfoError("version document: not JSON");
  if (!document.is_object()) throw VersionInfoError("version document: not a JSON object");

  VersionInfo info;
  info.code = IntMember(document, "code");
  if (info.code != 0) return info;

  const Json& data = Member(document, "data", "");
  if (!data.is_object()) throw VersionInfoError("version document: 'data' is not an object");
  VersionInfoData& fields = info.data.emplace();
  fields.isUpdateClient = IntMember(data, "isUpdateClient", "data.");
  fields.isUpdateRes = IntMember(data, "isUpdateRes", "data.");
  fields.version = StringMember(data, "version");
  fields.clientUrl = StringMember(data, "clientUrl");
  fields.resUrl = StringMember(data, "resUrl");
  fields.resVersion = StringMember(data, "resVersion");
  return info;
}

}  // namespace HarlGame
