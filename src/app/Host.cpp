/*
 * Runs one session from parsed options to an exit code. The configuration is applied first,
 * because editor mode decides which checks and asset sources apply. Input recordings, the renderer
 * and audio follow, then the script registrations, logic systems and start-up steps are handed to
 * the game layer and a boot scene is loaded. Frames then run until something calls
 * Application::Quit: a signal, the start-up check or strict mode among others. Failures reported
 * before the loop return 2, a failed start-up inside it returns 1, and an error line under strict
 * mode returns 3.
 */
#include "app/Host.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/BootSceneFile.h"
#include "app/BootScenes.h"
#include "app/RunOutputs.h"
#include "app/ScriptSurface.h"
#include "app/SourceWatch.h"
#include "assets/ResourceManager.h"
#include "assets/SourceAssetFolder.h"
#include "core/AppConst.h"
#include "core/GameApp.h"
#include "core/GameMain.h"
#include "engine/Application.h"
#include "engine/Console.h"
#include "engine/Errors.h"
#include "engine/FrameLoop.h"
#include "engine/Scene.h"
#include "engine/android/AndroidBridge.h"
#include "engine/android/SimulatedActivity.h"
#include "engine/audio/AudioOutput.h"
#include "engine/input/InputRecorder.h"
#include "engine/input/InputReplay.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/ScreenCapture.h"
#include "lua/LuaApp.h"
#include "net/NetManager.h"
#include "platform/SdkManager.h"

namespace HarlHost {

namespace {

// An interrupt or termination request takes the ordinary quit path, so the loop returns to RunHost
// and the clean-up after it still runs.
extern "C" void OnQuitSignal(int) {
  Engine::Application::Quit();
}

// The configuration file first, then every --set in order.
void ApplyConfiguration(const HostOptions& options) {
  if (!options.configFile.empty()) {
    std::ifstream in(options.configFile);
    nlohmann::json settings;
    // An empty or unreadable file fails here as well, since the parser finds no value in it.
    // SetFields stays outside the try, so what it throws passes through without being called a
    // JSON error.
    try {
      settings = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
      throw Engine::ArgumentError("config file " + options.configFile + " is not valid JSON: " + e.what());
    }
    HarlGame::AppConst::SetFields(settings);
  }
  // A later assignment wins: with EditorMode false in the file and --set EditorMode=true, the run
  // is in editor mode.
  for (const auto& assignment : options.settings) HarlGame::AppConst::SetFieldAssignment(assignment);
}

void ConfigureEngine(const HostOptions& options) {
  Engine::Application::SetPlatform(options.platform);
  Engine::Application::SetDataPath(options.dataPath);
  Engine::Application::SetPersistentDataPath(options.persistentPath);
  Engine::Application::SetStreamingAssetsPath(options.streamingPath);
}

// A recording is read whole before the first frame, so a malformed line stops the host before it runs.
void StartInputRecordings(const HostOptions& options) {
  if (!options.inputRecording.empty()) {
    try {
      Engine::InputReplay::Start(options.inputRecording);
    } catch (const Engine::InputRecordingError& e) {
      throw Engine::ArgumentError("input recording " + options.inputRecording + ", " + e.what());
    }
  }
  if (!options.recordInputPath.empty()) Engine::InputRecorder::Start(options.recordInputPath);
}

// Editor mode as the start-up sequence will decide it: AppConst::Init, then the configuration.
bool DecideEditorMode(const HostOptions& options) {
  // RunHost needs the answer before the start-up sequence exists, so the configuration is applied
  // here and once more as the first start-up step.
  HarlGame::AppConst::Init();
  ApplyConfiguration(options);
  return HarlGame::AppConst::EditorMode;
}

// What an editor-mode run needs before it starts; the reason when it cannot start.
std::string CheckEditorRun(const HostOptions& options, bool editorMode) {
  // An empty result means the run may start. This test comes before the early return below, which
  // would otherwise let --watch through outside editor mode.
  if (options.watch && !editorMode) {
    return "--watch reloads the loose scripts and source assets of editor mode; this run is not in editor "
           "mode (use --platform windows-editor, or --set EditorMode=true)";
  }
  if (!editorMode) return {};
  const std::filesystem::path main =
      std::filesystem::path(options.dataPath) / HarlGame::AppConst::SrcDir / "Main.lua";
  std::error_code ec;
  // With data path "game" and SrcDir "src" the file is game/src/Main.lua. An empty one is refused
  // like a missing one, and the size is asked for only once the file is known to exist.
  if (!std::filesystem::is_regular_file(main, ec) || std::filesystem::file_size(main, ec) == 0) {
    return "editor mode reads the scripts from the data folder's " + HarlGame::AppConst::SrcDir +
           "/ folder, and there is no entry script " + main.generic_string() +
           " (give the game's folder with --data-path)";
  }
  return {};
}

}  // namespace

int RunHost(const HostOptions& options) {
  // Declared first and so destroyed last: the start-up errors below and lines written while the
  // other locals are torn down still reach the file.
  LogFileCopy logFile;
  if (std::string error; !options.logFile.empty() && !logFile.Open(options.logFile, error)) {
    Engine::Console::Error("start-up failed: " + error);
    return 2;
  }
  // Precedes DecideEditorMode because the platform, such as windows-editor, can itself select
  // editor mode.
  ConfigureEngine(options);
  bool editorMode = false;
  try {
    editorMode = DecideEditorMode(options);  // a bad setting is a start-up error before anything runs
    if (!options.androidActivity.empty()) {
      Engine::Android::AndroidBridge::SetActivity(
          Engine::Android::SimulatedActivity::FromFile(options.androidActivity));
    }
  } catch (const std::exception& e) {
    Engine::Console::Error(std::string("start-up failed: ") + e.what());
    return 2;
  }

  if (const std::string problem = CheckEditorRun(options, editorMode); !problem.empty()) {
    Engine::Console::Error("start-up failed: " + problem);
    return 2;
  }
  // Editor mode loads the assets from their sources, as the bundle builder reads them.
  if (editorMode) HarlGame::AssetBundles::SourceAssetFolder::SetFolder(options.assetsPath);

  try {
    StartInputRecordings(options);
  } catch (const std::exception& e) {
    Engine::Console::Error(std::string("start-up failed: ") + e.what());
    return 2;
  }

  try {
    // Settings, scripts and recordings have been checked by now, so a mistake in them is reported
    // without a window having opened.
    Engine::GraphicsDevice::Start({options.render, options.width, options.height, "harlhost"});
  } catch (const std::exception& e) {
    Engine::Console::Error(std::string("start-up failed: the renderer does not start: ") + e.what());
    return 2;
  }
  if (options.render != Engine::RenderMode::None)
    Engine::Console::Log("harlhost: rendering with " + Engine::GraphicsDevice::Description());
  if (std::string error; !Engine::AudioOutput::Open(options.audio, options.audioCapturePath, error)) {
    Engine::Console::Error("start-up failed: the audio output does not open: " + error);
    return 2;
  }
  // Requested before the loop starts, so even frame 1 can be captured.
  for (const auto& shot : options.screenshots) Engine::ScreenCapture::CaptureAtFrame(shot.frame, shot.path);

  AddScriptSurface();
  // Given as a function, so LuaApp's instance is not fetched here but when the network side asks
  // for it. The logic systems below are passed as functions for the same reason.
  HarlGame::NetManager::SetLuaEnvProvider([] { return &HarlGame::LuaApp::instance().LuaEnv(); });
  // The two logic systems, in registration order.
  HarlGame::GameApp::SetLogicSystems({
      []() -> HarlGame::Core::IAppLogic& { return HarlGame::NetManager::instance(); },
      []() -> HarlGame::Core::IAppLogic& { return HarlGame::LuaApp::instance(); },
  });
  // --strict counts from the end of the start-up sequence on: its own failures end the run anyway.
  std::optional<StrictErrors> strict;
  // The listener exists from here on but ignores lines until the last start-up step arms it.
  if (options.strict) strict.emplace();
  // The steps hold references to options and strict, so both must stay alive until the loop that
  // runs them has returned.
  HarlGame::GameMain::SetStartupSteps({
      [&options] { ApplyConfiguration(options); },
      [] { HarlGame::ResourceManager::instance(); },  // only made here; the boot flow initialises it
      [&strict] {
        HarlGame::SdkManager::instance()->Init();
        if (strict) strict->Arm();
      },
  });
  Engine::Android::AndroidBridge::AttachToFrameLoop();

  RegisterBootScenes();
  std::string bootScene = options.bootScene;
  // Built-in names are tried first, so a file named "local" in the working folder does not replace
  // the built-in scene.
  if (!Engine::SceneManager::HasSceneBuilder(bootScene)) {
    const auto fromFile =
        std::filesystem::is_regular_file(bootScene) ? OpenBootSceneFile(bootScene) : std::nullopt;
    if (!fromFile) {
      std::string names;
      for (const std::string& name : BootSceneNames()) names += (names.empty() ? "" : ", ") + name;
      Engine::Console::Error("unknown boot scene: " + bootScene + " (a built-in one — " + names +
                             " — or a bundle file holding a scene)");
      return 2;
    }
    // From here a scene out of a bundle is known by the name the opener returned, and LoadScene
    // takes it like a built-in one.
    bootScene = *fromFile;
  }
  if (bootScene == "direct" && !editorMode) {
    Engine::Console::Warning(
        "harlhost: the direct boot scene opens no bundles (no checksum lists, no manifests): asset loads "
        "fail "
        "unless editor mode serves them from the source assets; the local or update boot scene opens them");
  }
  Engine::SceneManager::LoadScene(bootScene);

  // Installed after the renderer and audio have started, so these handlers replace any that a
  // library set on the way.
  std::signal(SIGINT, OnQuitSignal);
  std::signal(SIGTERM, OnQuitSignal);

  Engine::RunOptions run;
  // Both limits stay at -1 when their option was not given; the parser refuses negative numbers,
  // so -1 cannot come from the user.
  run.maxFrames = options.frames;
  run.maxSeconds = options.seconds;
  run.paced = !options.fast;
  // A failed start-up — the sequence of the first frame, or a registration the hot update makes later —
  // ends the run through the quit path, with a failure code.
  const auto startupFailed = [] {
    return HarlGame::GameMain::StartupFailed() || HarlGame::GameApp::RegistrationFailed();
  };
  std::optional<SourceWatch> watch;
  // The constructor takes the baseline of both folders before the first frame, so edits made
  // during start-up are noticed. The frame step keeps the object's address, so it must stay in
  // place while frames run.
  if (options.watch) {
    watch.emplace(std::filesystem::path(options.dataPath) / HarlGame::AppConst::SrcDir, options.assetsPath);
    watch->Start();
  }
  // Tested in each frame, not just the first, because the hot update may register the systems many
  // frames later.
  Engine::FrameLoop::AddEarlyFrameStep("start-up watch", [startupFailed] {
    if (startupFailed()) Engine::Application::Quit();
  });
  const auto frames = Engine::FrameLoop::Run(run);
  Engine::Console::Log("harlhost: quit after " + std::to_string(frames) + " frames");
  Engine::GraphicsDevice::Stop();
  Engine::AudioOutput::Close();  // completes a captured WAV file
  // Tested before strict mode: a registration that fails after arming may also have written an
  // error line, and the code is then 1, not 3.
  if (startupFailed()) return 1;
  if (strict && !strict->FirstError().empty()) {
    Engine::Console::Log("harlhost: --strict: the run ended after the frame that wrote the error line \"" +
                         strict->FirstError() + "\"");
    return 3;
  }
  return 0;
}

}  // namespace HarlHost
