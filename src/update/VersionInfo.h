#pragma once
// The version document of the update server: UTF-8 JSON text
//   {"code": 0, "data": {"isUpdateClient": 0, "isUpdateRes": 1, "version": "1.0.2",
//                        "clientUrl": "http://.../client.apk", "resUrl": "http://.../res/",
//                        "resVersion": "1.1.0.5"}}
// `code` 0 means valid; then all six members of `data` must be there with these JSON types (integers that
// fit 32 bits, strings), whatever the flags say. Any other code is an error document, whose `data` is not
// looked at. Outside input: parsing never trusts it, and nothing of it becomes a path here.
//
// Thread rules: none (pure functions).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Errors.h"

namespace HarlGame {

// A document that cannot be read (not JSON, a member missing or of another type), or a version text that
// cannot be compared.
class VersionInfoError : public Engine::Error {
 public:
  using Engine::Error::Error;
};

struct VersionInfoData {
  std::int32_t isUpdateClient = 0;
  std::int32_t isUpdateRes = 0;
  std::string version;
  std::string clientUrl;
  std::string resUrl;
  std::string resVersion;
};

struct VersionInfo {
  std::int32_t code = 0;
  std::optional<VersionInfoData> data;  // present exactly when code is 0
};

// Raises VersionInfoError naming what is wrong (showing at most an Excerpt of a wrong value). A document
// nested more than 32 deep is refused.
VersionInfo ParseVersionInfo(std::string_view text);

// What an error line shows of outside text: the first 120 bytes (whole UTF-8 characters) and the length.
std::string Excerpt(std::string_view text);

}  // namespace HarlGame
