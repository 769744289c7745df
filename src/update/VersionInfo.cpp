/*
 * Turns the server's JSON text into a VersionInfo, or throws VersionInfoError at the first thing
 * that does not fit. ParseVersionInfo bounds the nesting while parsing, checks the code, and only
 * for code 0 reads the data members through IntMember and StringMember. Both fetch through Member
 * and quote a wrong value through Shown, which shortens it with Excerpt.
 */
#include "update/VersionInfo.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace HarlGame {

namespace {

using Json = nlohmann::json;

// Deeper than any real document; a hostile one nested thousands deep would exhaust the stack of whatever
// walks it recursively (its text form for an error line, for one).
constexpr int kMaxNesting = 32;

// Dumps on one line with non-ASCII characters escaped, so the value cannot break up an error line.
std::string Shown(const Json& value) {
  return Excerpt(value.dump(-1, ' ', true));
}

// The parameter where only prefixes the name in the message, as in 'data.version'; the lookup uses
// name alone.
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
  // is_number_integer is also true for unsigned values, hence the exclusion. So -1 is accepted
  // here, 2147483648 fails both tests and throws, and 1.0 throws because it is a float.
  if (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() >= kMin &&
      value.get<std::int64_t>() <= kMax)
    return static_cast<std::int32_t>(value.get<std::int64_t>());
  throw VersionInfoError(std::string("version document: '") + where + name +
                         "' is not a 32-bit integer: " + Shown(value));
}

std::string StringMember(const Json& object, const char* name) {
  const Json& value = Member(object, name, "data.");
  if (!value.is_string())
    throw VersionInfoError(std::string("version document: 'data.") + name +
                           "' is not a string: " + Shown(value));
  return value.get<std::string>();
}

}  // namespace

// If a three-byte character occupies bytes 118 to 120, end steps back from 120 to its first byte
// at 118, and 118 bytes are shown. The appended length is that of the whole text, and the suffix
// comes on top of the 120.
std::string Excerpt(std::string_view text) {
  constexpr std::size_t kShown = 120;
  if (text.size() <= kShown) return std::string(text);
  // Cut before a UTF-8 continuation byte never, so the line stays valid text.
  std::size_t end = kShown;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end)) + "... (" + std::to_string(text.size()) + " bytes)";
}

VersionInfo ParseVersionInfo(std::string_view text) {
  // The outermost container starts at depth 0, so 32 levels pass and the 33rd, at depth 32, throws
  // before it is built.
  const auto boundNesting = [](int depth, Json::parse_event_t event, Json&) {
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        depth >= kMaxNesting)
      throw VersionInfoError("version document: nested deeper than " + std::to_string(kMaxNesting));
    return true;
  };
  // The false turns syntax errors into a discarded value instead of the library's own exception,
  // so callers need to catch only VersionInfoError.
  const Json document = Json::parse(text, boundNesting, false);
  if (document.is_discarded()) throw VersionInfoError("version document: not JSON");
  if (!document.is_object()) throw VersionInfoError("version document: not a JSON object");

  VersionInfo info;
  info.code = IntMember(document, "code");
  if (info.code != 0) return info;

  const Json& data = Member(document, "data", "");
  if (!data.is_object()) throw VersionInfoError("version document: 'data' is not an object");
  // The fields are filled in place; if a later member throws, the half-filled info is lost with it
  // and never reaches the caller.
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
