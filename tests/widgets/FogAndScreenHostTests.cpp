// The fog overlay and the screen-space helpers through the host executable: a script (fixtures/) builds
// the component, drives it and prints what it reads back; the printed values are compared with the
// components' own rules.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/HostRun.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = FOG_SCREEN_FIXTURES_DIR;

class FogAndScreenHostTest : public ::testing::Test {
 protected:
  FogAndScreenHostTest()
      : root(fs::temp_directory_path() / ("harl-fog-screen-" + std::to_string(::getpid()))) {
    fs::remove_all(root);
    fs::create_directories(root / "src");
  }
  ~FogAndScreenHostTest() override { fs::remove_all(root); }

  // Runs the fixture script as Main.lua in the editor on a 1920 x 1080 screen.
  std::string Run(const std::string& script, int frames, const std::string& options = "--render none") {
    fs::copy_file(kFixtures / script, root / "src" / "Main.lua", fs::copy_options::overwrite_existing);
    return TestSupport::RunCommand(
        std::string(HARLHOST_PATH) +
        " --platform windows-editor --boot-scene direct --fast --resolution 1920x1080 " + options +
        " --data-path " + root.string() + " --frames " + std::to_string(frames));
  }

  fs::path root;
};

TEST_F(FogAndScreenHostTest, FogAlphasFollowTheRadiiAndAProgressivePassUploadsOnceAfter61Frames) {
  const std::string output = Run("fog.lua", 75);
  EXPECT_EQ(TestSupport::NumbersAfter(output, "fields"), (std::vector<float>{10, 200, 400})) << output;
  EXPECT_EQ(TestSupport::NumbersAfter(output, "mask"), (std::vector<float>{400})) << output;  // "400x200"
  // The mask holds 8-bit alphas: within half a step of 0, 0.0625, 0.25 and 1.
  const std::vector<float> alphas = TestSupport::NumbersAfter(output, "alphas");
  ASSERT_EQ(alphas.size(), 4u) << output;
  const float expected[] = {0.0f, 0.0625f, 0.25f, 1.0f};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(alphas[i], expected[i], 0.5f / 255.0f) << i << "\n" << output;
  ASSERT_EQ(TestSupport::NumbersAfter(output, "between").size(), 1u) << output;
  EXPECT_NEAR(TestSupport::NumbersAfter(output, "between")[0], 0.0625f, 0.5f / 255.0f) << output;

  // ApplyRender(false) in frame 5's script update: the fog steps in frames 5 to 65, the upload lands in
  // the 61st and frame 66's script is the first to see it.
  const std::vector<float> start = TestSupport::NumbersAfter(output, "progressive from 5 uploads");
  ASSERT_EQ(start.size(), 1u) << output;
  const float uploads = start[0];
  for (int frame = 6; frame <= 75; ++frame) {
    const std::vector<float> seen =
        TestSupport::NumbersAfter(output, "frame " + std::to_string(frame) + " uploads");
    ASSERT_EQ(seen.size(), 1u) << frame << "\n" << output;
    EXPECT_EQ(seen[0], frame <= 65 ? uploads : uploads + 1) << frame;
  }
}

TEST_F(FogAndScreenHostTest, AnImageCoversTheCanvasAndTheFollowerNamesWhatIsMissingInOrder) {
  const std::string output = Run("screen.lua", 5);
  EXPECT_EQ(TestSupport::NumbersAfter(output, "canvas"), (std::vector<float>{1920, 1080})) << output;
  EXPECT_EQ(TestSupport::NumbersAfter(output, "scaled"), (std::vector<float>{2160, 1080})) << output;
  // Each StartFollow writes exactly the first missing piece's message: scene camera, UI camera, parent.
  const std::string expected =
      "no camera, no parent\n[error] 场景摄像机没有赋值\n"
      "no scene camera\n[error] 场景摄像机没有赋值\n"
      "no UI camera\n[error] UI摄像机没有赋值\n"
      "no parent\n[error] 父类Trans没有赋值\n"
      "following false\n";
  EXPECT_NE(output.find(expected), std::string::npos) << output;
}

TEST_F(FogAndScreenHostTest, ABlurOf801By601SnapshotsAt400By300AndStepsAt200By150) {
  const std::string output = Run("blur.lua", 3, "--render headless");
  EXPECT_NE(output.find("before nil"), std::string::npos) << output;
  EXPECT_EQ(TestSupport::NumbersAfter(output, "snapshot"), (std::vector<float>{400, 300})) << output;
  EXPECT_EQ(TestSupport::NumbersAfter(output, "steps"), (std::vector<float>{200, 150})) << output;
  EXPECT_EQ(TestSupport::NumbersAfter(output, "color"), (std::vector<float>{0.6f, 0.6f, 0.6f, 1.0f}))
      << output;
  EXPECT_NE(output.find("same true"), std::string::npos) << output;
}

}  // namespace
