#include "app/HostOptions.h"

#include <CLI/CLI.hpp>

#include <map>

namespace HarlHost {

namespace {
const std::map<std::string, Engine::RuntimePlatform>& PlatformNames() {
  static const std::map<std::string, Engine::RuntimePlatform> names = {
      {"android", Engine::RuntimePlatform::Android},
      {"ios", Engine::RuntimePlatform::IPhonePlayer},
      {"windows", Engine::RuntimePlatform::WindowsPlayer},
      {"osx", Engine::RuntimePlatform::OSXPlayer},
      {"webgl", Engine::RuntimePlatform::WebGLPlayer},
      {"linux", Engine::RuntimePlatform::LinuxPlayer},
      {"windows-editor", Engine::RuntimePlatform::WindowsEditor},
      {"editor", Engine::RuntimePlatform::LinuxEditor},
  };
  return names;
}
}  // namespace

std::optional<Engine::RuntimePlatform> ParsePlatformName(const std::string& name) {
  auto it = PlatformNames().find(name);
  if (it == PlatformNames().end()) return std::nullopt;
  return it->second;
}

std::optional<HostOptions> ParseHostOptions(int argc, char** argv, int& exitCode) {
  HostOptions options;
  std::string platformName = "linux";
  CLI::App app{"harlhost: runs the Lua-scripted game client headless"};
  app.add_option("--data-path", options.dataPath,
                 "application data folder; in editor mode scripts come from DIR/<SrcDir>/")
      ->default_val(".");
  app.add_option("--persistent-path", options.persistentPath,
                 "writable folder for downloads and settings (default: DATA/persistent)");
  app.add_option("--streaming-path", options.streamingPath,
                 "read-only shipped assets (default: DATA/StreamingAssets)");
  app.add_option("--platform", platformName,
                 "android, ios, windows, osx, webgl, linux, windows-editor or editor")
      ->default_val("linux")
      ->check(
          CLI::IsMember({"android", "ios", "windows", "osx", "webgl", "linux", "windows-editor", "editor"}));
  app.add_option(
         "--boot-scene", options.bootScene,
         "boot scene: update (the hot update registers the systems), direct, or a bundle holding a scene")
      ->default_val("update");
  app.add_option("--config", options.configFile, "JSON object of AppConst field names to values")
      ->check(CLI::ExistingFile);
  app.add_option("--set", options.settings, "AppConst override Field=Value (repeatable)");
  app.add_option("--frames", options.frames, "quit after this many frames")->check(CLI::NonNegativeNumber);
  app.add_option("--seconds", options.seconds, "quit after this many seconds")->check(CLI::NonNegativeNumber);
  app.add_flag("--fast", options.fast, "no frame pacing: run frames back to back");
  app.add_option("--android-activity", options.androidActivity,
                 "JSON script of a simulated Android activity (docs/formats.md); none: no activity")
      ->check(CLI::ExistingFile);
  app.add_option("--input", options.inputRecording, "replay this input recording (JSON Lines) as the input")
      ->check(CLI::ExistingFile);
  app.add_option("--record-input", options.recordInputPath, "write the session's input to this recording");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    exitCode = app.exit(e);
    return std::nullopt;
  }
  options.platform = *ParsePlatformName(platformName);
  if (options.persistentPath.empty()) options.persistentPath = options.dataPath + "/persistent";
  if (options.streamingPath.empty()) options.streamingPath = options.dataPath + "/StreamingAssets";
  return options;
}

}  // namespace HarlHost
