// `harlpack new DIR` makes a project that runs as it is: run.sh starts harlhost in editor mode on its
// scripts and source assets (the message of the day is read from Assets/ as it is), and the starter quits
// by itself once it has shown its lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ToolRun.h"

namespace ToolTests {
namespace {

namespace fs = std::filesystem;

TEST(NewProject, TheStarterRunsUnderTheHostAsItIs) {
  ScratchFolder scratch;
  const fs::path project = scratch.Root() / "mygame";
  const RunResult made = RunCommand(kHarlpack + "new " + Quoted(project));
  ASSERT_EQ(made.exitCode, 0) << made.output;
  for (const char* file : {"src/Main.lua", "src/game/Greeting.lua", "Assets/Tables/Motd.bytes", "run.sh"}) {
    EXPECT_TRUE(fs::is_regular_file(project / file)) << file;
  }

  // From another working folder, with no harlhost on PATH: run.sh finds its own way.
  const RunResult run =
      RunCommand("cd / && PATH=/usr/bin:/bin " + Quoted(project / "run.sh") + " --render none --fast");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("hello from game.Greeting\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("message of the day: Welcome to mygame!\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("harlhost: quit after "), std::string::npos) << run.output;
}

TEST(NewProject, RefusesAFolderThatHoldsSomething) {
  ScratchFolder scratch;
  scratch.Write("taken/notes.txt", "mine");
  const RunResult run = RunCommand(kHarlpack + "new " + Quoted(scratch.Root() / "taken"));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("already exists and is not an empty folder"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(scratch.Root() / "taken/run.sh"));
}

}  // namespace
}  // namespace ToolTests
