#pragma once
// The host executable's command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/audio/AudioOutput.h"
#include "engine/render/GraphicsDevice.h"

namespace HarlHost {

struct HostOptions {
  std::string dataPath = ".";
  std::string persistentPath;  // default: <data path>/persistent
  std::string streamingPath;   // default: <data path>/StreamingAssets
  std::string assetsPath;      // editor mode's source asset folder; default: <data path>/Assets
  Engine::RuntimePlatform platform = Engine::RuntimePlatform::LinuxPlayer;
  std::string bootScene = "update";
  std::string configFile;
  std::vector<std::string> settings;  // "Field=Value"
  std::int64_t frames = -1;
  double seconds = -1.0;
  bool fast = false;
  bool watch = false;           // editor mode: reload changed scripts and source assets while running
  bool strict = false;          // an error line after start-up ends the run (exit code 3)
  std::string logFile;          // every console line also goes here
  std::string androidActivity;  // a simulated activity's script; empty: the desktop has no activity
  std::string inputRecording;   // --input: a recording replayed as the input
  std::string recordInputPath;  // --record-input: where the session's input is written
  Engine::RenderMode render = Engine::RenderMode::Headless;
  Engine::AudioOutputMode audio = Engine::AudioOutputMode::None;
  std::string audioCapturePath;  // --audio FILE.wav
  int width = 1280;
  int height = 720;
  struct Screenshot {
    int frame = 0;
    std::string path;
  };
  std::vector<Screenshot> screenshots;  // --screenshot FRAME:FILE.png
};

// Parses argv. Returns the options, or nothing after printing help or an error; `exitCode` is set then.
std::optional<HostOptions> ParseHostOptions(int argc, char** argv, int& exitCode);

}  // namespace HarlHost
