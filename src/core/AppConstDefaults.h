#pragma once
// Deployment defaults of the host's configuration: the update-server addresses, the asset-bundle suffix,
// the script-archive key and marker, and the client package identifiers of the mini-game variants. A host
// configuration file or the command line replaces them per deployment (AppConst::SetFields and
// MiniGameConfig::Init with rows). The script-archive packer takes the same key and marker from here, so an
// archive packed with its defaults opens in a host run with defaults.
//
// Header only and free of dependencies, so tools can include it without linking the host.
#include <array>
#include <cstdint>
#include <string_view>

namespace HarlGame {

// One client package of a mini-game variant: its application identifier and the mini-game id it runs.
struct MiniGamePackage {
  std::string_view packageName;
  std::int32_t gameId;
};

namespace AppConstDefaults {

// A development update server on loopback, port 8080.
inline constexpr std::string_view RequestUpdateUrl = "http://127.0.0.1:8080/version.txt";
inline constexpr std::string_view ResUpdateUrl = "http://127.0.0.1:8080/res/";
inline constexpr std::string_view ClientUpdateUrl = "http://127.0.0.1:8080/client/client.apk";

inline constexpr std::string_view ExtName = ".abd";

// XXTEA key of the script archive (16 ASCII characters) and the marker that opens an enciphered archive
// (8 ASCII characters).
inline constexpr std::string_view XxteaKey = "q3Vr8KpZ2mXw7LtB";
inline constexpr std::string_view XxteaSign = "HARLLUA1";
static_assert(XxteaKey.size() == 16);
static_assert(XxteaSign.size() == 8);

inline constexpr std::array<MiniGamePackage, 4> MiniGamePackages = {{
    {"com.harlgame.minigame.one", 1},
    {"com.harlgame.minigame.one.lite", 1},
    {"com.harlgame.minigame.two", 2},
    {"com.harlgame.minigame.three", 3},
}};

}  // namespace AppConstDefaults
}  // namespace HarlGame
