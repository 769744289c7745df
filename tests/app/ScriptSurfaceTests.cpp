// The registered script surface as the host makes it: every host type the scripts may name, with the
// members each must offer, walked from Lua. Types that belong to parts of the host not built yet are listed
// as pending (docs/scripting.md says so); once one is registered, its members are checked like the rest.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "app/ScriptSurface.h"
#include "binding/detail/State.h"
#include "lua/LuaApp.h"

namespace {

// SurfaceOf(fullName) -> a table of every name the class offers (instance and static, readable or
// writable), or nil when no class has that name. Holds nothing that needs a destructor.
int SurfaceOf(lua_State* L) {
  // A missing or non-string argument raises a Lua error here and control leaves the function at
  // once, which is why no local may need a destructor. The pointer belongs to the Lua string at
  // stack index 1 and stays good while that argument is on the stack.
  const char* name = luaL_checkstring(L, 1);
  // A linear search that stops at the first class with this name. That is enough for a test which
  // asks once for each listed type.
  for (const auto& [type, cls] : Binding::Detail::Data(L).classes) {
    if (cls->name != name) continue;
    lua_newtable(L);
    // An absolute index is kept because the loops below push and pop above this table, so a
    // relative one would shift. Called with one argument, the result sits at index 2.
    const int out = lua_gettop(L);
    // Merges four tables into one set, so a name that is both readable and writable simply sets
    // the same key twice. Each reference must lead to a table, since lua_next cannot walk anything
    // else. The walk is raw: names that would only be reached through an __index metamethod are
    // not listed.
    for (const int ref : {cls->membersRef, cls->settersRef, cls->classTableRef, cls->staticGettersRef}) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
      // A nil key asks lua_next for the first entry.
      lua_pushnil(L);
      // Each round replaces the key on top by the next key and its value. At the end lua_next
      // removes the key and pushes nothing, which leaves the walked table on top for the pop after
      // the loop.
      while (lua_next(L, -2) != 0) {
        lua_pop(L, 1);
        // lua_rawset consumes a key and a value, while lua_next needs the current key again for
        // its next step, so a copy is stored. With the result at 2 and the walked table at 3, the
        // key is at 4, its copy at 5 and true at 6; after the store the key is on top again.
        lua_pushvalue(L, -1);
        lua_pushboolean(L, 1);
        lua_rawset(L, out);
      }
      // Takes the walked table off, so the stack does not grow over the four rounds and the result
      // is on top when the function returns.
      lua_pop(L, 1);
    }
    return 1;
  }
  // Nil differs from an empty table: the walk reads nil as a class that is not registered, and an
  // empty table as a class that offers nothing.
  lua_pushnil(L);
  return 1;
}

// Returns the missing names joined by spaces, or an empty string when the surface is complete. An
// absent class is reported once by its own name, unless its entry is marked pending; a present
// class yields one "Class.Member" for each name it lacks. An entry with an empty member list, such
// as Engine.UI.GraphicRaycaster, checks only that the class exists. The loop over 13 kinds adds a
// Read and a Write name for each, so byteBuffer ends with 4 + 26 = 30 names. SurfaceOf must be a
// global before this runs.
constexpr const char* kWalk = R"lua(
local loadOperation = {"Update", "IsDone", "isDone", "progress", "asset"}
local byteBuffer = {"ToArray", "rawBuffer", "Length", "Position"}
for _, kind in ipairs({"Byte", "UInt8", "Int8", "UShort", "UInt16", "Short", "Int16", "Int32", "UInt32",
                       "Double", "UTF8", "Bytes", "VarInt"}) do
  byteBuffer[#byteBuffer + 1] = "Read" .. kind
  byteBuffer[#byteBuffer + 1] = "Write" .. kind
end
local luaTask = {"OnAwake", "OnStart", "OnUpdate", "OnLateUpdate", "OnFixedUpdate", "OnEnd", "OnPause",
                 "OnBehaviorComplete", "OnReset", "SetIntValue", "SetFloatValue", "LoadLuaString", "luaScriptName"}

local surface = {
  {"AIActionLua", luaTask},
  {"AIConditionalLua", luaTask},
  {"HarlGame.AppConst", {"Init", "EditorMode", "LoadAsync", "AppName", "FrameworkRoot", "ChannelId", "PlatformId",
    "IsResUpdate", "RequestUpdateUrl", "ResUpdateUrl", "ClientUpdateUrl", "ResVersion", "ExtName", "SrcDir",
    "ResDir", "AssetDir", "LuaTempDir", "LuaBundleMode", "UserId", "SocketPort", "SocketAddress", "timeout",
    "heartbeat", "IsScriptEncrypt", "IsResEncrypt", "IsABNameEncrypt", "xxteaKey", "xxteaSign", "pauseBattle",
    "banshu", "MiniGameId", "PackageMiniGameId", "DefaultMiniGameId"}},
  {"HarlGame.AssetBundles.AssetBundleLoadOperation", {"MoveNext", "Reset", "Update", "IsDone", "Current", "isDone",
    "progress"}},
  {"HarlGame.AssetBundles.AssetBundleLoadAssetOperation", loadOperation},
  {"HarlGame.AssetBundles.AssetBundleLoadGameObjectOperationBase", loadOperation},
  {"HarlGame.AssetBundles.AssetBundleLoadSpriteOperationBase", loadOperation},
  {"HarlGame.AssetBundles.AssetBundleLoadTextAssetOperationBase", loadOperation},
  {"HarlGame.AssetBundles.AssetBundleLoadAudioClipOperationBase", loadOperation},
  {"HarlGame.AssetBundles.AssetBundleLoadShaderOperationBase", loadOperation},
  {"HarlGame.BloodFollowTarget", {"SetTarget", "SetIsStay", "StartFollow", "StopFollow", "UpdatePosition", "Awake",
    "Update"}},
  {"HarlGame.BlurEffect", {"StartRenderImage", "OnDestroy", "material", "mainCamera", "uiCamera", "gray"}},
  {"HarlGame.CameraInputHelp", {"IsMouseOverUI", "Update", "isCheckMouseOverUI", "singleMove", "zoomMove",
    "zoomMoveFinish", "minZoomDelta", "slideMoveFinish", "minSingleDelta", "isNeedMoveToBack",
    "joystickMoveWithOutControllingCamera", "isControllingCamera", "isFirstPressOverUi", "interruptCameraInput"}},
  {"HarlGame.OrbitCamera", {"Reset", "SwitchVirtualCamera", "SyncVirtualCamera", "SetFollowTransform",
    "ClearFollowTransform", "SetDistance", "SetPitchAngle", "SetYawAngle", "SetAimOffset", "SetDamping",
    "SetFieldOfView", "SetAllVirtualCameraDistance", "SetAllVirtualCameraAimOffset", "ShakeCamera", "distance",
    "pitchAngle", "yawAngle", "minPitchAngle", "maxPitchAngle", "minDistance", "maxDistance", "aimOffset",
    "damping", "isCanPitchAngle", "isCanFingerZoom", "isCanYawAngle", "isCanFingerMove", "followedTransform"}},
  {"HarlGame.CloudFog", {"AddOpenPoint", "ClearOpenPoint", "ApplyRender", "FirstRender", "Scale", "PointRadius",
    "AlphaRadius"}},
  {"HarlGame.Core.EventTouch", {"onTouch"}, pending = true},
  {"HarlGame.Core.LuaCoroutine", {"init"}},
  {"HarlGame.DebugConsole", {"OpenConsole", "CloseConsole", "SendMsg"}},
  {"HarlGame.FileUtil", {"SetFolderNoSaveImp", "ReadFile", "ReadTextFile", "WriteToFile", "IsFileExist", "CreateDir",
    "DeleteFile", "DeleteDir"}},
  {"HarlGame.GameMain", {"New"}},
  {"HarlGame.HttpManager", {"StartGetHttpData", "HttpGetData", "StartGetHttpTexture", "HttpGetTexture"}},
  {"HarlGame.ImageText", {"SetVerticesDirty", "ParseText", "AddListener", "removeRepeatVert", "ImageHandler",
    "UnderlineBoxesHandler", "UnderlineHandler", "logTagStr", "OnPointerClick", "imageParseInfoList",
    "underlineParseInfoList", "colorParseInfoList", "text"}},
  {"HarlGame.LuaBehaviour", {"Create"}},
  {"HarlGame.LuaHelper", {"GetType", "GetResManager", "GetSdkManager", "SetLayerRecursive", "GetNavClosestPoint",
    "FixGameFiles", "GetRuntimePlatformId", "SetQualityLevel"}},
  {"HarlGame.LuaStringBuffer", {"New", "buffer"}},
  {"HarlGame.NetManager", {"SendConnect", "SendMessage", "SocketReset", "AddSocketMessage", "OnInit", "OnStart",
    "OnUpdate", "OnLateUpdate", "OnRoleLogout", "OnApplicationPause", "OnApplicationQuit", "OnDestroy"}},
  {"HarlGame.Network.ByteBuffer", byteBuffer},
  {"HarlGame.ResourceManager", {"Init", "Update", "LoadLevelAsync", "LoadLevel", "UnloadLevel", "LoadMainAssetSync",
    "LoadAllAssetSync", "LoadAssetBundle", "LoadAssetAsync", "LoadGameObjectAsync", "LoadSpriteAsync",
    "LoadTextAssetAsync", "LoadAudioClipAsync", "LoadShaderAsync", "UnloadRes", "ClearUnusedRes",
    "DumpAssetBundleInfo", "DumpResAssetbundleLoad", "GetGameObjectAsset", "GetExternalBehaviorAsset",
    "GetMaterialAsset", "GeFontAsset"}},
  {"HarlGame.SdkManager", {"Init", "InitSdk", "Login", "Logout", "Pay", "UploadData", "Exit", "DeleteAccount",
    "ShowAgreementDialog", "GetAgreement", "GetAuthenticationBean", "ShowRealNameVerification", "GetAppName",
    "GetPackageName", "HasNotch", "getNotchHeight", "SetCutPanel", "GetCutPanel", "LoginCallBack",
    "LogoutCallBack", "PayCallBack", "RealNameCallBack", "onLogin", "onLogout", "onPay", "onRealName"}},
  {"HarlGame.TimeLinePlayer", {"SetCallBack", "Play", "Paused", "Stop", "SkipTimeLine"}},
  {"HarlGame.VideoPlayerEvent", {"AddPreComListener"}},
  {"HarlGame.EngineObjectExtention", {"IsNull"}},
  {"Engine.GameObject", {"IsNull"}},  -- the extension, on every engine object
  -- The behaviour-tree runtime and navigation.
  {"Engine.BehaviorTree", {"ExternalBehavior", "EnableBehavior", "DisableBehavior", "GetVariable", "SetVariable",
    "SetVariableValue", "ExecutionStatus"}},
  {"Engine.Behavior", {"ExternalBehavior", "EnableBehavior", "DisableBehavior"}},
  {"Engine.BehaviourTreeAsset", {"name"}},
  {"Engine.SharedVariable", {"Name", "Value", "GetValue", "SetValue"}},
  {"Engine.SharedFloat", {"New", "Value"}},
  {"Engine.SharedInt", {"New", "Value"}},
  {"Engine.SharedVector3", {"New", "Value"}},
  {"Engine.TaskStatus", {"Inactive", "Failure", "Success", "Running"}},
  {"Engine.NavMeshAgent", {"SetDestination", "speed", "stoppingDistance", "isStopped", "hasPath",
    "remainingDistance", "destination", "velocity", "ResetPath"}},
  {"Engine.QualitySettings", {"names", "GetQualityLevel", "SetQualityLevel"}},
  -- The engine's UI.
  {"Engine.RectTransform", {"anchorMin", "anchorMax", "pivot", "sizeDelta", "anchoredPosition", "offsetMin",
    "offsetMax", "rect", "GetWorldCorners", "SetSizeWithCurrentAnchors"}},
  {"Engine.Canvas", {"renderMode", "sortingOrder", "overrideSorting", "planeDistance", "worldCamera",
    "scaleFactor", "isRootCanvas", "rootCanvas"}},
  {"Engine.CanvasRenderer", {"GetColor", "SetColor", "GetAlpha", "SetAlpha", "cull", "absoluteDepth"}},
  {"Engine.UI.CanvasScaler", {"uiScaleMode", "referenceResolution", "screenMatchMode", "matchWidthOrHeight"}},
  {"Engine.UI.GraphicRaycaster", {}},
  {"Engine.UI.Graphic", {"color", "material", "raycastTarget", "canvasRenderer", "SetVerticesDirty",
    "CrossFadeColor"}},
}

local missing = {}
assert(Engine.ExternalBehavior == Engine.BehaviourTreeAsset, "Engine.ExternalBehavior")
for _, entry in ipairs(surface) do
  local name, members = entry[1], entry[2]
  local offered = SurfaceOf(name)
  if offered == nil then
    if not entry.pending then missing[#missing + 1] = name end
  else
    for _, member in ipairs(members) do
      if not offered[member] then missing[#missing + 1] = name .. "." .. member end
    end
  end
end
return table.concat(missing, " ")
)lua";

// One failure lists each gap at once, because the script collects names instead of stopping at the
// first. To cover a new host type, add an entry to the surface table in kWalk; a registered type
// without an entry goes unnoticed here.
TEST(ScriptSurfaceTest, EveryHostTypeOffersItsMembers) {
  // The classes have to be registered before the script runs, as SurfaceOf looks only at what the
  // state's class table holds at the time of the call.
  HarlHost::AddScriptSurface();
  Binding::LuaState& lua = HarlGame::LuaApp::instance().LuaEnv();
  // Sets a global in the application's own Lua state, since that state holds the classes to be
  // inspected. The name must match the one kWalk calls.
  lua_register(lua.Raw(), "SurfaceOf", &SurfaceOf);
  // Comparing with the empty string makes the test framework print the missing names when the
  // check fails. The leading = is Lua's mark for a chunk name that is shown as it stands in error
  // messages.
  EXPECT_EQ(lua.Run<std::string>(kWalk, "=surface"), "");
}

}  // namespace
