#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>

#include "engine/Application.h"
#include "engine/PersistentSettings.h"
#include "support/EngineFixture.h"

namespace {

using Engine::PersistentSettings;

class PersistentSettingsTest : public TestSupport::EngineTest {
 protected:
  PersistentSettingsTest() {
    folder = std::filesystem::temp_directory_path() / ("harl-settings-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    Engine::Application::SetPersistentDataPath(folder.string());
  }
  ~PersistentSettingsTest() override {
    PersistentSettings::Close();
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
};

TEST_F(PersistentSettingsTest, ValuesKeepTheirKind) {
  PersistentSettings::SetString("resVersion", "1.2.0.7");
  PersistentSettings::SetInt("count", 42);
  PersistentSettings::SetFloat("volume", 0.25f);
  EXPECT_EQ(PersistentSettings::GetString("resVersion"), "1.2.0.7");
  EXPECT_EQ(PersistentSettings::GetInt("count"), 42);
  EXPECT_FLOAT_EQ(PersistentSettings::GetFloat("volume"), 0.25f);
  EXPECT_EQ(PersistentSettings::GetInt("resVersion", -1), -1);  // a text is not an int
  EXPECT_EQ(PersistentSettings::GetString("missing", "fallback"), "fallback");
  EXPECT_TRUE(PersistentSettings::HasKey("count"));
  PersistentSettings::DeleteKey("count");
  EXPECT_FALSE(PersistentSettings::HasKey("count"));
  PersistentSettings::SetString("bytes", std::string("a\0b", 3));
  EXPECT_EQ(PersistentSettings::GetString("bytes"), std::string("a\0b", 3));
}

TEST_F(PersistentSettingsTest, AWrittenValueSurvivesAKilledProcess) {
  PersistentSettings::Close();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PersistentSettings::SetString("resVersion", "9.9.9.9");
    ::raise(SIGKILL);  // no destructor, no close, no flush
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(PersistentSettings::GetString("resVersion"), "9.9.9.9");
}

}  // namespace
