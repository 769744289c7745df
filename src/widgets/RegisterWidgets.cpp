#include "widgets/RegisterWidgets.h"

namespace HarlGame {

// Each component family registers its own types; this is the one entry the host adds.
void RegisterWidgetsForLua(Binding::LuaState& lua) {
  static_cast<void>(lua);
}

}  // namespace HarlGame
