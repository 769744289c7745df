#include "lua/LuaApp.h"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "core/AppConst.h"
#include "core/FileUtil.h"
#include "engine/Application.h"
#include "engine/Console.h"
#include "engine/Errors.h"
#include "lua/LuaCoroutine.h"
#include "lua/LuaScriptReader.h"
#include "lua/ScriptReload.h"

namespace HarlGame {

namespace {

std::vector<LuaApp::Registration>& Registrations() {
  static std::vector<LuaApp::Registration> registrations;
  return registrations;
}

// The state is made and its types registered before any script can run.
Binding::LuaState& Registered(Binding::LuaState& state) {
  for (const auto& registration : Registrations()) registration(state);
  return state;
}

template <class Callback>
void CallIfSet(const Callback& callback) {
  if (callback) callback();
}

}  // namespace

void LuaApp::AddRegistration(Registration registration) {
  Registrations().push_back(std::move(registration));
}

LuaApp::LuaApp() {
  Registered(m_luaEnv);
}

std::string LuaApp::ModuleFilePath(std::string moduleName) {
  std::replace(moduleName.begin(), moduleName.end(), '.', '/');
  if (!moduleName.ends_with(".lua")) moduleName += ".lua";
  return moduleName;
}

std::optional<std::vector<std::uint8_t>> LuaApp::LuaLoaderFromRes(std::string& filePath) {
  filePath = ModuleFilePath(std::move(filePath));

  if (AppConst::EditorMode) {
    auto bytes =
        FileUtil::ReadFile(Engine::Application::dataPath() + "/" + AppConst::SrcDir + "/" + filePath);
    if (bytes && !bytes->empty()) return bytes;
    return std::nullopt;
  }
  if (Engine::Application::platform() == Engine::RuntimePlatform::WindowsPlayer) {
    const std::string local = "./" + filePath;
    if (FileUtil::IsFileExist(local)) {
      // An empty file is an empty module here (the plain reader refuses empty files).
      std::error_code ec;
      if (std::filesystem::file_size(local, ec) == 0 && !ec) return std::vector<std::uint8_t>{};
      return FileUtil::ReadFile(local);
    }
  }
  if (LuaScriptReader::HasFile(filePath)) return LuaScriptReader::GetData(filePath).ToVector();
  throw Engine::Error("read byte[] by Assets/res/scripts.byte file error: filePath=" + filePath);
}

void LuaApp::InitLuaLoader() {
  m_luaEnv.AddModuleSearcher(
      [this](const std::string& moduleName) -> std::optional<Binding::ModuleChunk> {
        std::string path = moduleName;
        auto bytes = LuaLoaderFromRes(path);
        if (!bytes) return std::nullopt;
        return Binding::ModuleChunk{std::string(bytes->begin(), bytes->end()), "@" + path};
      },
      // Only editor mode misses without raising: name the file it looked for.
      [](const std::string& moduleName) {
        const std::string file =
            Engine::Application::dataPath() + "/" + AppConst::SrcDir + "/" + ModuleFilePath(moduleName);
        return FileUtil::IsFileExist(file) ? "empty file '" + file + "' (editor mode)"
                                           : "no file '" + file + "' (editor mode)";
      });
}

void LuaApp::InitLuaLib() {
  // Named after the entry script, so that an error of the entry's loading says where it comes from.
  m_luaEnv.Run("require(\"Main\")", "=Main.lua (entry)");
}

void LuaApp::InitLuaFunction() {
  auto main = m_luaEnv.GetGlobal<std::optional<Binding::LuaTable>>("Main");
  if (!main) {
    Engine::Console::Error("find GameLogicMain entry failed");
    return;
  }
  m_initAction = main->Get<Binding::LuaActionReturn>("Init");
  m_startAction = main->Get<Binding::LuaAction>("Start");
  m_updateAction = main->Get<Binding::LuaAction>("Update");
  m_lateUpdateAction = main->Get<Binding::LuaAction>("LateUpdate");
  m_destroyAction = main->Get<Binding::LuaAction>("Destroy");
  m_quitAction = main->Get<Binding::LuaAction>("Quit");
}

bool LuaApp::OnInit() {
  if (auto coroutines = Core::LuaCoroutine::instance()) coroutines->init();
  InitLuaLoader();
  InitLuaLib();
  InitLuaFunction();
  if (m_initAction && m_initAction()) return true;
  Engine::Console::Error("lua init failed");
  return false;
}

void LuaApp::ReloadScript(const std::string& scriptPath) {
  ScriptReloadResult result;
  try {
    result = ScriptReload::ReloadModulesOf(m_luaEnv, scriptPath);
  } catch (const std::exception& e) {
    result.failures.push_back(e.what());
  }
  if (result.reloaded.empty() && result.failures.empty()) {
    Engine::Console::Log("watch: " + scriptPath + " changed; no module is loaded from it yet");
    return;
  }
  for (const std::string& module : result.reloaded) {
    Engine::Console::Log(fmt::format("watch: reloaded {} (module {})", scriptPath, module));
    if (module == "Main") InitLuaFunction();
  }
  for (const std::string& failure : result.failures) {
    Engine::Console::Error(
        fmt::format("watch: reloading {} failed, the previous code stays: {}", scriptPath, failure));
  }
}

void LuaApp::OnStart() {
  CallIfSet(m_startAction);
}
void LuaApp::OnUpdate() {
  CallIfSet(m_updateAction);
}

void LuaApp::OnLateUpdate() {
  CallIfSet(m_lateUpdateAction);
  m_luaEnv.Tick();
}

void LuaApp::OnDestroy() {
  CallIfSet(m_destroyAction);
  m_initAction = {};
  m_startAction = {};
  m_updateAction = {};
  m_lateUpdateAction = {};
  m_destroyAction = {};
}

void LuaApp::OnApplicationQuit() {
  CallIfSet(m_quitAction);
  m_quitAction = {};
}

void LuaApp::OnApplicationPause(bool) {}

}  // namespace HarlGame
