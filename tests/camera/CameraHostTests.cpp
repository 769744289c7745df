// The rig, the gestures and the pan through the host executable: a script builds the camera, a small
// recorded input drives it (tests/camera/fixtures), and the printed values are compared with the rig's
// own numbers on a 1920 x 1080 screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = CAMERA_FIXTURES_DIR;

class CameraHostTest : public ::testing::Test {
 protected:
  CameraHostTest() : root(fs::temp_directory_path() / ("harl-camera-" + std::to_string(::getpid()))) {
    fs::remove_all(root);
    fs::create_directories(root / "src");
  }
  ~CameraHostTest() override { fs::remove_all(root); }

  // Runs `script` (START_DISTANCE replaced) with the recording; pointer mode in the editor, touch mode as
  // an Android player reading its scripts from the folder.
  std::string Run(const std::string& script, const std::string& recording, bool touch, int frames,
                  const std::string& startDistance = "10") {
    std::ifstream in(kFixtures / script);
    std::stringstream text;
    text << in.rdbuf();
    std::string code = text.str();
    for (std::size_t at; (at = code.find("START_DISTANCE")) != std::string::npos;) {
      code.replace(at, 14, startDistance);
    }
    std::ofstream(root / "src" / "Main.lua") << code;
    const std::string command =
        std::string(HARLHOST_PATH) +
        (touch ? " --platform android --set EditorMode=true" : " --platform windows-editor") +
        " --boot-scene direct --fast --render none --resolution 1920x1080 --data-path " + root.string() +
        " --input " + (kFixtures / recording).string() + " --frames " + std::to_string(frames) + " 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char chunk[4096];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
    EXPECT_EQ(::pclose(pipe), 0) << output;
    return output;
  }

  // The line the script printed in that frame (the values as the previous frame left them).
  static std::string Frame(const std::string& output, int frame) {
    const std::string start = "frame " + std::to_string(frame) + " ";
    std::size_t at = output.find(start);
    if (at == std::string::npos) return "";
    return output.substr(at, output.find('\n', at) - at);
  }
  static float Value(const std::string& line, const std::string& name) {
    const std::size_t at = line.find(" " + name + " ");
    return at == std::string::npos ? -1e9f : std::stof(line.substr(at + name.size() + 2));
  }

  fs::path root;
};

TEST_F(CameraHostTest, ADragTurnsYawAndPitchByTheScreenShareAndEasesTowardsThem) {
  const std::string output = Run("rig.lua", "drag.jsonl", false, 8);
  // 192 pixels right: 192 × 180 / 1920 = 18 degrees; 108 up: 108 × 45 / 1080 = 4.5 degrees down.
  const std::string line = Frame(output, 6);
  EXPECT_NEAR(Value(line, "targetYaw"), 18.0f, 1e-4f) << output;
  EXPECT_NEAR(Value(line, "targetPitch"), 40.5f, 1e-4f) << output;
  EXPECT_NEAR(Value(line, "yaw"), 18.0f * 0.1262f, 1e-4f) << output;  // the first eased frame
  EXPECT_NE(output.find("singleMove 192 108 1162 648"), std::string::npos) << output;
}

TEST_F(CameraHostTest, ADragInTheJoystickCornerMovesNothingOneFurtherRightDoes) {
  const std::string output = Run("rig.lua", "corner.jsonl", false, 10);
  EXPECT_NEAR(Value(Frame(output, 6), "targetYaw"), 0.0f, 1e-4f) << output;
  EXPECT_NEAR(Value(Frame(output, 6), "yaw"), 0.0f, 1e-4f) << output;
  EXPECT_NEAR(Value(Frame(output, 9), "targetYaw"), 200.0f * 180.0f / 1920.0f, 1e-4f) << output;
}

TEST_F(CameraHostTest, RecognisedPinchFramesStepTheDistance) {
  struct Case {
    const char* recording;
    const char* start;
    float expected;
  };
  for (const Case& c : {Case{"pinch-in.jsonl", "10", 6.75f}, Case{"pinch-out.jsonl", "10", 13.25f},
                        Case{"pinch-once.jsonl", "3.5", 3.0f}}) {
    const std::string output = Run("rig.lua", c.recording, true, 12, c.start);
    EXPECT_NEAR(Value(Frame(output, 12), "distance"), c.expected, 1e-4f) << c.recording << "\n" << output;
  }
}

TEST_F(CameraHostTest, APinchOfExactlyTheThresholdRaisesNothingAndAboveItZoomsIn) {
  const std::string output = Run("rig.lua", "pinch-threshold.jsonl", true, 7);
  EXPECT_EQ(output.find("zoomMove 4 "), std::string::npos) << output;
  EXPECT_NE(output.find("zoomMove 4.5 1"), std::string::npos) << output;
  EXPECT_NE(output.find("zoomMoveFinish 1 0"), std::string::npos) << output;
}

TEST_F(CameraHostTest, TheFirstMoveOfADragHasADeadZonePerAxis) {
  const std::string output = Run("rig.lua", "first-move.jsonl", true, 5);
  EXPECT_NE(output.find("singleMove 0 3 961.5 543"), std::string::npos) << output;
}

TEST_F(CameraHostTest, ThePanEasesGentlyAfterStartUpAndBrisklyAfterAStop) {
  const std::string output = Run("pan.lua", "pan.jsonl", true, 66);
  // 100 pixels left moves the target 10 to the right; the first eased frame covers 12.62 % of it.
  EXPECT_NEAR(Value(Frame(output, 6), "x"), 100.0f + 10.0f * 0.1262f, 1e-3f) << output;
  const float rest = Value(Frame(output, 60), "x");
  EXPECT_NEAR(rest, 110.0f, 0.1f) << output;
  EXPECT_NEAR(Value(Frame(output, 63), "x"), rest + 10.0f * 0.7968f, 1e-3f) << output;
}

}  // namespace
