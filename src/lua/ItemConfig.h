#pragma once
// An item record of the scripts' design data (see lua/ConfigProvider.h): ConfigProvider<ItemConfig>::Get(id).
#include <cstdint>
#include <string>
#include <tuple>

#include "lua/ConfigProvider.h"

namespace HarlGame {

class ItemConfig : public ConfigProvider<ItemConfig> {
 public:
  std::int32_t id = 0;
  std::string name;
  std::int32_t itemType = 0;
  std::int32_t subType = 0;
  std::int32_t assistId = 0;
  std::int32_t repeatNum = 0;
  std::int32_t useLv = 0;
  std::int32_t quality = 0;
  std::int32_t icon = 0;

  static auto Fields() {
    using C = ItemConfig;
    return std::make_tuple(
        ConfigField<C, std::int32_t>{"id", &C::id}, ConfigField<C, std::string>{"name", &C::name},
        ConfigField<C, std::int32_t>{"itemType", &C::itemType},
        ConfigField<C, std::int32_t>{"subType", &C::subType},
        ConfigField<C, std::int32_t>{"assistId", &C::assistId},
        ConfigField<C, std::int32_t>{"repeatNum", &C::repeatNum},
        ConfigField<C, std::int32_t>{"useLv", &C::useLv},
        ConfigField<C, std::int32_t>{"quality", &C::quality}, ConfigField<C, std::int32_t>{"icon", &C::icon});
  }
};

}  // namespace HarlGame
