// The cut-scene and video hooks and the environment components through the host executable: a script
// (fixtures/) builds them on a real director and player or in a scene, drives them frame by frame and prints
// what it hears back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/HostRun.h"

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
    return TestSupport::RunCommand(std::string(HARLHOST_PATH) +
                                   " --platform windows-editor --boot-scene direct --fast --render headless"
                                   " --resolution 320x240 --data-path " +
                                   root.string() + " --frames " + std::to_string(frames));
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
  // Each line shows the state after that step's script update made its call.
  EXPECT_TRUE(Has(output, "step 1 state Stopped duration 600.0")) << output;  // the early Play did nothing
  EXPECT_TRUE(Has(output, "step 2 state Playing duration 600.0")) << output;
  EXPECT_TRUE(Has(output, "step 4 state Paused duration 600.0")) << output;
  EXPECT_TRUE(Has(output, "step 5 state Playing duration 600.0")) << output;
  // The skip in step 6 stops the director when it advances in that frame; the stop resets the time.
  EXPECT_TRUE(Has(output, "step 6 state Playing duration 600.0\nstep 6 second callback time 0.0")) << output;
  EXPECT_TRUE(Has(output, "step 7 state Stopped duration 600.0")) << output;
  EXPECT_TRUE(Has(output, "step 8 state Playing duration 600.0")) << output;
  // Stop called in the update: the callback runs inside it, before the line.
  EXPECT_TRUE(Has(output, "step 9 second callback time 0.0\nstep 9 state Stopped duration 600.0")) << output;
  EXPECT_EQ(Count(output, "second callback"), 2u) << output;
  EXPECT_EQ(Count(output, "first callback"), 0u) << output;
  // The hook on a director without a timeline reports it once, in its first frame, and never calls back.
  EXPECT_EQ(Count(output, "timeline资源出问题，请检查"), 1u) << output;
  EXPECT_LT(output.find("timeline资源出问题，请检查"), output.find("step 1 state")) << output;
  EXPECT_EQ(Count(output, "broken callback"), 0u) << output;
}

TEST_F(TimeLineHostTest, APreparationBeforeTheListenerIsDroppedTheNextReachesItWithItsContext) {
  const std::string output = Run("video.lua", 8);
  EXPECT_TRUE(Has(output, "step 2 prepared true")) << output;
  EXPECT_TRUE(Has(output, "step 4 prepared true")) << output;
  // Only the second preparation reaches the hook: its context table, the player, and the player's own
  // texture of the clip's size showing the clip's first frame (blue).
  EXPECT_EQ(Count(output, "listener"), 1u) << output;
  EXPECT_TRUE(Has(output, "step 4 listener ctx true 4x2 rgb 0 0 255")) << output;
}

TEST_F(TimeLineHostTest, TheEnvironmentGlobalsComeFromTheComponentThatRanLast) {
  const std::string output = Run("environment.lua", 6);
  // While the game runs the marker mesh is off.
  EXPECT_TRUE(Has(output, "step 0 wind marker enabled false")) << output;
  // Step 1's update turned the snow component's wind and tint off before the components' first update.
  // Snow runs after the wind and wins its shared globals (the toggle 0, grass 0.125, the forward z axis);
  // the tree wind is the wind component's alone (0.3); the tint toggle is the settings component's, which
  // runs after the snow.
  EXPECT_TRUE(Has(output,
                  "step 2 dir 0.000 0.000 1.000 0.000 toggle 0 grass 0.125 tree 0.3 minHeight -40 "
                  "distance 200 tint 1"))
      << output;
  // Step 2 turned the wind object to face +x and disabled the snow component: the wind's own values show.
  EXPECT_TRUE(Has(output,
                  "step 3 dir 1.000 0.000 0.000 0.000 toggle 1 grass 0.75 tree 0.3 minHeight -40 "
                  "distance 200 tint 1"))
      << output;
}

}  // namespace
