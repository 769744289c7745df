#pragma once
// The deployment's script-archive key and marker: the values the host starts with and the packing tool
// uses unless told otherwise. Both sides must agree, so this is the one place that holds them.
#include <string_view>

namespace HarlGame::ScriptArchiveDefaults {

inline constexpr std::string_view kXxteaKey = "q3Vr8KpZ2mXw7LtB";  // 16 ASCII characters
inline constexpr std::string_view kXxteaSign = "HARLLUA1";         // 8 ASCII characters

static_assert(kXxteaKey.size() == 16 && kXxteaSign.size() == 8);

}  // namespace HarlGame::ScriptArchiveDefaults
