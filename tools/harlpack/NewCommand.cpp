// `harlpack new DIR`: a starter project that runs as it is, in editor mode: the entry script and one module
// under src/, one source asset under Assets/, and run.sh, which starts harlhost on them. docs/
// getting-started.md goes on from here.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Commands.h"

namespace HarlPack {
namespace {

namespace fs = std::filesystem;

// The custom raw string delimiter is needed because the Lua text itself contains a closing
// parenthesis followed by a quote, after "not found", which would end a plain raw string. The
// resource path and module name used here must match the file paths in WriteStarter.
constexpr const char* kMainLua =
    R"lua(-- The entry module: the host loads it, calls Main.Init once, then Main.Update every frame.
local Greeting = require("game.Greeting")

Main = {}

local motd

function Main.Init()
  print(Greeting.Text())
  -- A source asset by its resource path: Assets/Tables/Motd.bytes is "Tables/Motd".
  motd = HarlGame.ResourceManager.instance:LoadTextAssetAsync("Tables/Motd")
  return true
end

function Main.Update()
  if motd and motd.isDone then
    print("message of the day: " .. (motd.asset and motd.asset.buffer or "(not found)"))
    HarlGame.ResourceManager.instance:UnloadRes("Tables/Motd", 1, false)
    motd = nil
    -- The starter quits once it has shown its lines; a game keeps running (Ctrl-C stops the host).
    Engine.Application.Quit()
  end
end
)lua";

constexpr const char* kGreetingLua =
    R"lua(-- A module of the game: require("game.Greeting") loads src/game/Greeting.lua.
local Greeting = {}

function Greeting.Text()
  return "hello from game.Greeting"
end

return Greeting
)lua";

// The harlhost of the build that made the project, for a PATH without one.
std::string HostNextToThisTool() {
  // The error code overload keeps a failed lookup from throwing. The bare name returned then
  // leaves the search to the shell that runs the script.
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return "harlhost";
  // A tool at /opt/tools/harlpack gives /opt/tools/harlhost. Whether that file exists is not
  // checked.
  return (self.parent_path() / "harlhost").string();
}

// Joins two pieces of shell text around the host path, which is therefore fixed when the project
// is created. When the script runs, a harlhost on the PATH wins and the stored path is the
// fallback. The script changes to its own folder first, so the relative data path works from
// anywhere.
std::string RunScript() {
  return R"sh(#!/bin/sh
# Runs the game in editor mode: scripts from src/, assets from Assets/, nothing to pack or build.
# Extra arguments go to harlhost (harlhost --help lists them).
cd "$(dirname "$0")" || exit 1
host="$(command -v harlhost || echo ')sh" +
         HostNextToThisTool() + R"sh(')"
exec "$host" --platform windows-editor --boot-scene direct --data-path . --seconds 30 "$@"
)sh";
}

// The path is relative to the project folder, and its parent folders are made as needed.
struct StarterFile {
  std::string path;
  std::string content;
  bool executable = false;
};

// Writes the files one after another and stops at the first failure by throwing. Files written
// before that stay on disk.
void WriteStarter(const fs::path& dir) {
  // The order of the tests matters: is_empty would throw for a missing path, and it also accepts a
  // regular file of zero bytes, which is_directory rules out first.
  if (fs::exists(dir) && !(fs::is_directory(dir) && fs::is_empty(dir))) {
    throw std::runtime_error(dir.string() + " already exists and is not an empty folder; name a new one");
  }
  const std::string name = fs::absolute(dir).lexically_normal().filename().string();
  const std::vector<StarterFile> files = {
      {"src/Main.lua", kMainLua},
      {"src/game/Greeting.lua", kGreetingLua},
      {"Assets/Tables/Motd.bytes", "Welcome to " + name + "!"},
      {"run.sh", RunScript(), true},
  };
  for (const StarterFile& file : files) {
    const fs::path path = dir / file.path;
    // For the first file this also creates the project folder itself. Folders that already exist
    // are not an error.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << file.content;
    // Closing flushes the buffered text, so the check after it also catches a write that fails
    // only at that point, such as on a full disk.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
    if (file.executable) {
      // The add option keeps the read and write permissions the file was created with; the default
      // would replace them with the execute bits alone.
      fs::permissions(path, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                      fs::perm_options::add);
    }
    std::cout << "  " << (dir / file.path).generic_string() << "\n";
  }
  std::cout << "created " << dir.generic_string() << "; run it with " << (dir / "run.sh").generic_string()
            << std::endl;
}

}  // namespace

void AddNewCommand(CLI::App& app) {
  // The parser fills this path after the function has returned, so it is shared with the callback
  // rather than kept on the stack.
  auto dir = std::make_shared<fs::path>();
  CLI::App* command = app.add_subcommand(
      "new", "Create a starter project in DIR: src/Main.lua, a module, an asset in Assets/, run.sh");
  command->add_option("DIR", *dir, "Folder to create (it must not exist, or be empty)")->required();
  command->callback([dir] { WriteStarter(*dir); });
}

}  // namespace HarlPack
