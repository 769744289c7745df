// What harlpack and harlserver say when they are used wrongly: every failure names what is wrong in words
// and ends the process with a non-zero code, and the platform names are the host's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ToolRun.h"
#include "support/RefusingPort.h"

namespace ToolTests {
namespace {

namespace fs = std::filesystem;

// The single quotes keep a path with spaces one shell word, and the trailing space lets a test
// append its arguments directly.
const std::string kHarlserver = std::string("'") + HARLSERVER_PATH + "' ";

// The exit code alone proves little, since RunCommand also gives -1 when the shell cannot be
// started or a signal ends it. The fragment shows that the tool itself refused, and it may come
// from either output stream.
void ExpectFailureSaying(const std::string& command, const std::string& fragment) {
  const RunResult run = RunCommand(command);
  EXPECT_NE(run.exitCode, 0) << command << "\n" << run.output;
  EXPECT_NE(run.output.find(fragment), std::string::npos) << command << "\n" << run.output;
}

class ToolErrors : public ::testing::Test {
 protected:
  ToolErrors() { scratch.Write("src/Tables/Motd.txt", "hello"); }
  // The platform goes into the shell line unquoted, so it has to be a single plain word.
  std::string Build(const std::string& platform) const {
    return kHarlpack + "bundles build " + Quoted(scratch.Root() / "src") + " " +
           Quoted(scratch.Root() / "out") + " --platform " + platform;
  }
  ScratchFolder scratch;
};

// The lists in parentheses are matched literally, so adding or reordering a command means changing
// these strings too.
TEST_F(ToolErrors, UnknownSubcommandsAreNamedWithThoseThatExist) {
  ExpectFailureSaying(kHarlpack + "bogus", "harlpack: 'bogus' is not a command (scripts, bundles, new)");
  ExpectFailureSaying(kHarlpack + "bundles biuld",
                      "harlpack bundles: 'biuld' is not a command (build, inspect, md5list)");
  ExpectFailureSaying(kHarlserver + "serve",
                      "harlserver: 'serve' is not a command (game, update, all, console)");
}

TEST_F(ToolErrors, BundleBuildTakesTheHostsPlatformNamesAndNamesTheManifestAfterTheirFolder) {
  // The names differ only in case, so the second check holds only on a case-sensitive file system.
  for (const auto& [name, folder] : {std::pair{"android", "Android"}, std::pair{"linux", "Linux"}}) {
    const RunResult run = RunCommand(Build(name));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(fs::exists(scratch.Root() / "out" / folder)) << name;
    EXPECT_FALSE(fs::exists(scratch.Root() / "out" / name)) << name;
  }
  // Clears what the two good builds wrote, so that the last check shows the refused ones created
  // nothing.
  fs::remove_all(scratch.Root() / "out");
  ExpectFailureSaying(Build("Linux"),
                      "--platform: 'Linux' is not a platform name (android, ios, windows, osx, webgl, linux, "
                      "windows-editor or editor)");
  // A name from the list above, yet still refused for building, with a reason of its own.
  ExpectFailureSaying(Build("editor"), "'editor' is an editor: it loads the source assets themselves");
  EXPECT_FALSE(fs::exists(scratch.Root() / "out"));
}

TEST_F(ToolErrors, Md5ListRefusesAFileThatIsNotAWholeChecksumList) {
  ASSERT_EQ(RunCommand(Build("linux")).exitCode, 0);
  const fs::path list = scratch.Root() / "out" / "assetbundlemd5.txt";
  const RunResult whole = RunCommand(kHarlpack + "bundles md5list " + Quoted(list));
  EXPECT_EQ(whole.exitCode, 0) << whole.output;
  // The one source file gives one bundle, and the count is printed without a singular form.
  EXPECT_NE(whole.output.find("1 bundles"), std::string::npos) << whole.output;

  const fs::path cut = scratch.Root() / "cut.txt";
  fs::copy_file(list, cut);
  // Three bytes are one short of a four-byte name length. Record 1 is still whole, so record 2
  // starts at the size of the uncut list.
  std::ofstream(cut, std::ios::binary | std::ios::app) << "abc";
  ExpectFailureSaying(kHarlpack + "bundles md5list " + Quoted(cut),
                      "is not a checksum list: record 2 (at byte " + std::to_string(fs::file_size(list)) +
                          ") ends inside its name length");
  // The first four bytes of "hello" are taken as a name length, 1819043176 in little-endian order,
  // with one byte left after them.
  ExpectFailureSaying(kHarlpack + "bundles md5list " + Quoted(scratch.Root() / "src/Tables/Motd.txt"),
                      "is not a checksum list: record 1 (at byte 4) announces a name of");
}

TEST_F(ToolErrors, ServersSayWhyTheyCannotListen) {
  // Has to outlive both commands, which expect the port to be in use.
  const TestSupport::RefusingPort taken;
  const std::string port = std::to_string(taken.Port());
  const std::string inUse = "cannot listen on 127.0.0.1:" + port + ": port " + port + " is already in use";
  ExpectFailureSaying(kHarlserver + "game --port " + port, "harlserver: game: " + inUse);
  ExpectFailureSaying(kHarlserver + "update --root " + Quoted(scratch.Root()) + " --port " + port,
                      "harlserver: update: " + inUse);
  // A documentation address (never assigned to a machine): the bind fails locally, nothing is sent.
  ExpectFailureSaying(
      kHarlserver + "game --host 192.0.2.1 --port 0",
      "192.0.2.1 is not an address of this machine; listen on 127.0.0.1, 0.0.0.0 or :: instead");
}

}  // namespace
}  // namespace ToolTests
