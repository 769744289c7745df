// The version document comes from the network: any bytes must either parse or raise VersionInfoError, and
// the versions it names must either compare or raise it, never anything else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "update/GameResDownload.h"
#include "update/VersionInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const HarlGame::VersionInfo info = HarlGame::ParseVersionInfo(text);
    if ((info.code == 0) != info.data.has_value()) std::abort();
    if (info.data) {
      try {
        HarlGame::GameResDownload::compareResVersion(info.data->resVersion, info.data->version);
      } catch (const HarlGame::VersionInfoError&) {
      }
    }
  } catch (const HarlGame::VersionInfoError&) {
  }
  // The raw bytes as two version texts, split at the first newline.
  const auto cut = text.find('\n');
  try {
    HarlGame::GameResDownload::compareResVersion(
        std::string(text.substr(0, cut)),
        cut == std::string_view::npos ? "" : std::string(text.substr(cut + 1)));
  } catch (const HarlGame::VersionInfoError&) {
  }
  return 0;
}
