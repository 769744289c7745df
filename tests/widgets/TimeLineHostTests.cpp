// The cut-scene and video hooks through the host executable: a script (fixtures/) builds them on a real
// director and player, drives them frame by frame and prints what it hears back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = TIMELINE_FIXTURES_DIR;

class TimeLineHostTest : public ::testing::Test {
 protected:
  TimeLineHostTest() : root(fs::temp_directory_path() / ("harl-timeline-" + std::to_string(::getpid()))) {
    fs::remove_all(root);
    fs::create_directories(root / "src");
  }
  ~TimeLineHostTest() override { fs::remove_all(root); }

  // Runs the fixture script as Main.lua in the editor, rendering off-screen.
  std::string Run(const std::string& script, int frames) {
    fs::copy_file(kFixtures / script, root / "src" / "Main.lua", fs::copy_options::overwrite_existing);
    const std::string command = std::string(HARLHOST_PATH) +
                                " --platform windows-editor --boot-scene direct --fast --render headless"
                                " --resolution 320x240 --data-path " +
                                root.string() + " --frames " + std::to_string(frames) + " 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char chunk[4096];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
    EXPECT_EQ(::pclose(pipe), 0) << output;
    return output;
  }

  static bool Has(const std::string& output, const std::string& line) {
    return output.find(line + "\n") != std::string::npos;
  }
  static std::size_t Count(const std::string& output, const std::string& fragment) {
    std::size_t count = 0;
    for (std::size_t at = output.find(fragment); at != std::string::npos;
         at = output.find(fragment, at + 1)) {
      ++count;
    }
    return count;
  }

  fs::path root;
};

TEST_F(TimeLineHostTest, TheHookPlaysPausesSkipsAndStopsAndOnlyTheSecondCallbackIsCalled) {
  const std::string output = Run("timeline.lua", 12);
  // Each line shows the state after that frame's script update made its call.
  EXPECT_TRUE(Has(output, "frame 2 state Stopped duration 600.0")) << output;  // the early Play did nothing
  EXPECT_TRUE(Has(output, "frame 3 state Playing duration 600.0")) << output;
  EXPECT_TRUE(Has(output, "frame 5 state Paused duration 600.0")) << output;
  EXPECT_TRUE(Has(output, "frame 6 state Playing duration 600.0")) << output;
  // The skip in frame 7 stops the director when it advances in that frame; the stop resets the time.
  EXPECT_TRUE(Has(output, "frame 7 state Playing duration 600.0\nframe 7 second callback time 0.0"))
      << output;
  EXPECT_TRUE(Has(output, "frame 8 state Stopped duration 600.0")) << output;
  EXPECT_TRUE(Has(output, "frame 9 state Playing duration 600.0")) << output;
  // Stop called in the update: the callback runs inside it, before the line.
  EXPECT_TRUE(Has(output, "frame 10 second callback time 0.0\nframe 10 state Stopped duration 600.0"))
      << output;
  EXPECT_EQ(Count(output, "second callback"), 2u) << output;
  EXPECT_EQ(Count(output, "first callback"), 0u) << output;
  // The hook on a director without a timeline reports it once, in its first frame, and never calls back.
  EXPECT_EQ(Count(output, "timeline资源出问题，请检查"), 1u) << output;
  EXPECT_EQ(Count(output, "broken callback"), 0u) << output;
}

TEST_F(TimeLineHostTest, APreparationBeforeTheListenerIsDroppedTheNextReachesItWithItsContext) {
  const std::string output = Run("video.lua", 8);
  EXPECT_TRUE(Has(output, "frame 3 prepared true")) << output;
  EXPECT_TRUE(Has(output, "frame 5 prepared true")) << output;
  // Only the second preparation reaches the hook: its context table, the player, and the player's own
  // texture of the clip's size showing the clip's first frame (blue).
  EXPECT_EQ(Count(output, "listener"), 1u) << output;
  EXPECT_TRUE(Has(output, "frame 5 listener ctx true 4x2 rgb 0 0 255")) << output;
}

}  // namespace
