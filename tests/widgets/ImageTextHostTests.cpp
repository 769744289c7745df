// The rich text through the host executable: a script (fixtures/richtext.lua) prints the records of the
// example line and the boxes of a wrapped link; a recorded click on each box is then replayed and the
// script prints the id it hears.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/HostRun.h"

namespace {

namespace fs = std::filesystem;

// Runs the host executable twice on one script and compares what it prints. The first run gives
// the text's records and the middle of each link box; the test turns those positions into a
// recorded input file, and the second run replays it. This works because both runs lay the text
// out alike. The script and the recording share a temporary folder that lives as long as the
// fixture.
class ImageTextHostTest : public ::testing::Test {
 protected:
  // The process id keeps parallel test processes apart. Clearing the folder first matters because
  // copy_file fails when Main.lua already exists.
  ImageTextHostTest() : root(fs::temp_directory_path() / ("harl-richtext-" + std::to_string(::getpid()))) {
    fs::remove_all(root);
    fs::create_directories(root / "src");
    fs::copy_file(fs::path(IMAGE_TEXT_FIXTURES_DIR) / "richtext.lua", root / "src" / "Main.lua");
  }
  ~ImageTextHostTest() override { fs::remove_all(root); }

  std::string Run(int frames, const std::string& options = "") {
    return TestSupport::RunCommand(std::string(HARLHOST_PATH) +
                                   " --platform windows-editor --boot-scene direct --fast --render none"
                                   " --resolution 1920x1080 --data-path " +
                                   root.string() + " --frames " + std::to_string(frames) + " " + options);
  }

  fs::path root;
};

TEST_F(ImageTextHostTest, TheExampleLinePrintsItsRecordsAndAClickOnEitherLineOfAWrappedLinkItsId) {
  const std::string first = Run(4);
  // Four vertices per character: "Hi " puts the link at 3 * 4 = 12, "Click" ends it at 12 + 20 - 1
  // = 31, and "! " puts the image at 10 * 4 = 40.
  EXPECT_NE(first.find("link startIndex 12 endIndex 31 id 7"), std::string::npos) << first;
  EXPECT_NE(first.find("image startIndex 40 offsetY -4 suffix a"), std::string::npos) << first;
  EXPECT_NE(first.find("shown Hi <color=#ff0000>Click</color>! <quad name=5 size=20 width=2.0/>"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("records type:3 id:7 content:Click startIndex:12 endIndex:31 / "
                       "type:2 id:5 width:40 height:20 offsetX:0 offsetY:-4"),
            std::string::npos)
      << first;
  // One x, y pair for each line of the wrapped link, the upper first; the loop below relies on
  // there being two.
  const std::vector<float> boxes = TestSupport::NumbersAfter(first, "boxes");
  ASSERT_EQ(boxes.size(), 4u) << first;
  EXPECT_LT(boxes[3], boxes[1]);  // the second line lies lower

  // A click (move, press, release) in the middle of each box.
  std::ofstream recording(root / "clicks.jsonl");
  for (int line = 0; line < 2; ++line) {
    // Frames 6 to 8 click the first box and 10 to 12 the second, which the 14 frames of the replay
    // cover.
    const int frame = 6 + line * 4;
    const std::string at =
        "\"x\": " + std::to_string(boxes[line * 2]) + ", \"y\": " + std::to_string(boxes[line * 2 + 1]);
    // Just the move carries a position; press and release rely on the pointer staying there.
    recording << "{\"frame\": " << frame << ", \"mouse\": {" << at
              << ", \"buttons\": [false, false, false]}}\n"
              << "{\"frame\": " << frame + 1 << ", \"mouse\": {\"buttons\": [true, false, false]}}\n"
              << "{\"frame\": " << frame + 2 << ", \"mouse\": {\"buttons\": [false, false, false]}}\n";
  }
  // The host reads the file while this stream is still in scope, so it must be flushed and closed
  // now.
  recording.close();
  const std::string second = Run(14, "--input " + (root / "clicks.jsonl").string());
  const std::vector<float> top = TestSupport::NumbersAfter(second, "click chat 9 at");
  ASSERT_EQ(top.size(), 2u) << second;
  EXPECT_NEAR(top[1], boxes[1], 1.0f);
  // NumbersAfter reads the first match, so the second click is searched for one character past the
  // first and parsed from there.
  const std::size_t next = second.find("click chat 9 at", second.find("click chat 9 at") + 1);
  ASSERT_NE(next, std::string::npos) << second;
  EXPECT_NEAR(TestSupport::NumbersAfter(second.substr(next), "click chat 9 at")[1], boxes[3], 1.0f) << second;
}

}  // namespace
