/*
 * Turns the command line into a HostOptions and refuses malformed values before the host starts
 * anything. CLI11 handles option names, help and simple checks. Numbers, the audio target, the
 * resolution and screenshots are collected as text and parsed afterwards, so that the entire
 * string is checked and the message can quote it. Defaults that depend on other options, namely
 * the audio mode and the three folders, are filled in after parsing. These later checks exit with
 * 2, while help, CLI11's own errors and a bad platform name take their code from app.exit.
 */
#include "app/HostOptions.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "assets/PlatformNames.h"

namespace HarlHost {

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
  app.add_option("--assets", options.assetsPath,
                 "editor mode: the source asset folder the loads read (default: DATA/Assets)");
  // The list of names is just help text here; the value is checked after parsing, by
  // ParsePlatformName.
  app.add_option("--platform", platformName, HarlGame::AssetBundles::PlatformNameList())
      ->default_val("linux");
  app.add_option(
         "--boot-scene", options.bootScene,
         "boot scene: update (the hot update registers the systems), local (the same with the shipped "
         "bundles, no version check), direct (the systems register at once, no bundles), or a bundle holding "
         "a scene")
      ->default_val("update");
  app.add_option("--config", options.configFile, "JSON object of AppConst field names to values")
      ->check(CLI::ExistingFile);
  app.add_option("--set", options.settings, "AppConst override Field=Value (repeatable)");
  // Held as text so that an empty string can mean "not given", which leaves the -1 defaults of
  // HostOptions in place.
  std::string frames, seconds;
  app.add_option("--frames", frames, "quit after this many frames (a whole number, 0 or more)");
  app.add_option("--seconds", seconds, "quit after this many seconds (a number, 0 or more)");
  app.add_flag("--fast", options.fast, "no frame pacing: run frames back to back");
  app.add_flag("--watch", options.watch,
               "editor mode: reload a changed script in the running game, and a changed source asset on its "
               "next load");
  app.add_flag("--strict", options.strict,
               "end the run with exit code 3 after a frame that wrote an error line (after start-up)");
  app.add_option("--log-file", options.logFile, "write every console line to this file too");
  app.add_option("--android-activity", options.androidActivity,
                 "JSON script of a simulated Android activity (docs/formats.md); none: no activity")
      ->check(CLI::ExistingFile);
  app.add_option("--input", options.inputRecording, "replay this input recording (JSON Lines) as the input")
      ->check(CLI::ExistingFile);
  app.add_option("--record-input", options.recordInputPath, "write the session's input to this recording");
  std::string renderName = "headless";
  app.add_option(
         "--render", renderName,
         "headless (draw off-screen when pixels are needed), window (an SDL2 window) or none (no GPU)")
      ->default_val("headless")
      ->check(CLI::IsMember({"headless", "window", "none"}));
  // Has no default_val because the default depends on --render, which is known only after parsing.
  std::string audioName;
  app.add_option("--audio", audioName,
                 "device (the sound output), none (silent; playback still advances) or FILE.wav (the mix "
                 "captured at the game clock's pace); default: device with a window, none otherwise");
  std::string resolution = "1280x720";
  app.add_option("--resolution", resolution, "screen size WxH")->default_val("1280x720");
  std::vector<std::string> screenshots;
  app.add_option("--screenshot", screenshots,
                 "write the final image of frame FRAME to FILE.png (repeatable)");
  try {
    // A request for help arrives as an exception too: app.exit prints it and returns 0, whereas a
    // real parse error yields a non-zero code.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    exitCode = app.exit(e);
    return std::nullopt;
  }
  const auto platform = HarlGame::AssetBundles::ParsePlatformName(platformName);
  if (!platform) {
    // Wrapped as a CLI11 validation error, so it is printed in the same form as the library's own.
    exitCode =
        app.exit(CLI::ValidationError("--platform", platformName + " is not a platform name (" +
                                                        HarlGame::AssetBundles::PlatformNameList() + ")"));
    return std::nullopt;
  }
  options.platform = *platform;
  // IsMember has already limited the name to three values, so the last branch can only be
  // "headless".
  options.render = renderName == "window" ? Engine::RenderMode::Window
                   : renderName == "none" ? Engine::RenderMode::None
                                          : Engine::RenderMode::Headless;
  // Returns nullopt itself, so a caller can write "return fail(...)" and have message, exit code
  // and empty result in one statement.
  auto fail = [&](const std::string& message) {
    std::cerr << message << "\n";
    exitCode = 2;
    return std::nullopt;
  };
  if (!frames.empty()) {
    // The end pointer must reach the end of the text: "12x" stops at the x and is refused. "+5"
    // fails because from_chars takes no plus sign, and a number too large for 64 bits sets the
    // error.
    const auto [end, error] = std::from_chars(frames.data(), frames.data() + frames.size(), options.frames);
    if (error != std::errc() || end != frames.data() + frames.size() || options.frames < 0)
      return fail("--frames: '" + frames + "' is not a number of frames (a whole number, 0 or more)");
  }
  if (!seconds.empty()) {
    char* end = nullptr;
    // strtod also reads "inf" and "nan" and turns "1e999" into infinity; isfinite refuses these,
    // and the end pointer refuses "2.5s".
    options.seconds = std::strtod(seconds.c_str(), &end);
    if (end != seconds.c_str() + seconds.size() || !std::isfinite(options.seconds) || options.seconds < 0)
      return fail("--seconds: '" + seconds + "' is not a number of seconds (0 or more, such as 2.5)");
  }
  if (audioName.empty()) audioName = options.render == Engine::RenderMode::Window ? "device" : "none";
  if (audioName == "device") {
    options.audio = Engine::AudioOutputMode::Device;
  } else if (audioName == "none") {
    options.audio = Engine::AudioOutputMode::None;
  } else if (audioName.size() > 4 && audioName.ends_with(".wav")) {
    options.audio = Engine::AudioOutputMode::Capture;
    options.audioCapturePath = audioName;
  } else {
    return fail("--audio: '" + audioName + "' is not device, none or a FILE.wav");
  }
  // sscanf ignores trailing text, so the numbers are written back and compared: "1280x720p" reads
  // as 1280 and 720, but the rebuilt "1280x720" differs and it is refused. Leading zeros and plus
  // signs fail the same way.
  if (std::sscanf(resolution.c_str(), "%dx%d", &options.width, &options.height) != 2 || options.width <= 0 ||
      options.height <= 0 ||
      resolution != std::to_string(options.width) + "x" + std::to_string(options.height)) {
    return fail("--resolution: '" + resolution + "' is not WxH with positive numbers (1280x720)");
  }
  for (const std::string& shot : screenshots) {
    // The first colon splits, so a path may hold more of them: "3:C:/out.png" is frame 3 and path
    // "C:/out.png". "3:", "0:a.png" and "03:a.png" are refused.
    const auto colon = shot.find(':');
    HostOptions::Screenshot parsed;
    if (colon == std::string::npos || colon + 1 == shot.size() ||
        std::sscanf(shot.substr(0, colon).c_str(), "%d", &parsed.frame) != 1 || parsed.frame <= 0 ||
        shot.substr(0, colon) != std::to_string(parsed.frame)) {
      return fail("--screenshot: '" + shot + "' is not FRAME:FILE.png with a frame number from 1");
    }
    parsed.path = shot.substr(colon + 1);
    options.screenshots.push_back(std::move(parsed));
  }
  // Comes after parsing because these follow --data-path: "game" gives "game/persistent", and the
  // default "." gives "./persistent".
  if (options.persistentPath.empty()) options.persistentPath = options.dataPath + "/persistent";
  if (options.streamingPath.empty()) options.streamingPath = options.dataPath + "/StreamingAssets";
  if (options.assetsPath.empty()) options.assetsPath = options.dataPath + "/Assets";
  return options;
}

}  // namespace HarlHost
