#include "widgets/RegisterWidgets.h"

#include "widgets/AGGlobalsLua.h"
#include "widgets/RegisterFogAndScreen.h"
#include "widgets/RegisterImageText.h"
#include "widgets/TimeLinePlayerLua.h"

namespace HarlGame {

// Each component family registers its own types; this is the one entry the host adds.
void RegisterWidgetsForLua(Binding::LuaState& lua) {
  RegisterFogAndScreenForLua(lua);
  RegisterTimeLineAndVideoForLua(lua);
  RegisterEnvironmentGlobalsForLua(lua);
  RegisterImageTextForLua(lua);
}

}  // namespace HarlGame
