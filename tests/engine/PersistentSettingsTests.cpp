/*
 * Runs the settings store against a real folder and checks that values keep their kind, outlive
 * the process that wrote them and stay readable when the file is damaged or cannot grow. The
 * fixture points the engine at a folder of its own, and the store opens on first use. Close()
 * followed by another access therefore plays the part of a restart, which the tests use to tell
 * what reached the disk from what was held in memory.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "engine/Application.h"
#include "engine/PersistentSettings.h"
#include "support/EngineFixture.h"

namespace {

using Engine::PersistentSettings;

class PersistentSettingsTest : public TestSupport::EngineTest {
 protected:
  // The process id keeps test processes running side by side out of each other's folder. An
  // earlier process may have had the same id, so leftovers are removed before the store can open
  // there.
  PersistentSettingsTest() {
    folder = std::filesystem::temp_directory_path() / ("harl-settings-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    Engine::Application::SetPersistentDataPath(folder.string());
  }
  // The store is closed first so that its database is not open while its folder is deleted.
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
  // The length is given because a plain literal would end at the embedded null and store "a"
  // alone.
  PersistentSettings::SetString("bytes", std::string("a\0b", 3));
  EXPECT_EQ(PersistentSettings::GetString("bytes"), std::string("a\0b", 3));
}

TEST_F(PersistentSettingsTest, AWrittenValueSurvivesAKilledOrEndedProcess) {
  for (const bool killed : {true, false}) {
    SCOPED_TRACE(killed ? "killed" : "ended");
    // An open SQLite connection must not be carried across fork(), so the store is closed here and
    // the parent and the child each open their own.
    PersistentSettings::Close();
    std::filesystem::remove_all(folder);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      PersistentSettings::SetString("resVersion", "9.9.9.9");
      PersistentSettings::SetInt("count", 2);
      if (killed) ::raise(SIGKILL);  // no destructor, no close, no flush
      // The child has to end here, or it would go on running the parent's tests. std::exit
      // destroys static objects but not the fixture, so the folder is left in place for the parent
      // to read.
      std::exit(0);                  // the store's destructor closes it as the process ends
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Also catches a child that crashed in the "ended" round: it would count as signaled where
    // false is expected.
    ASSERT_EQ(WIFSIGNALED(status), killed);
    EXPECT_EQ(PersistentSettings::GetString("resVersion"), "9.9.9.9");
    EXPECT_EQ(PersistentSettings::GetInt("count"), 2);
    PersistentSettings::SetInt("count", 3);  // the next run writes on after what it found
    PersistentSettings::Close();
    EXPECT_EQ(PersistentSettings::GetInt("count"), 3);
  }
}

// Files of this process cannot grow past `bytes` while it lives: a full disk, as SQLite sees one.
class FileSizeLimit {
 public:
  // By default SIGXFSZ ends the process when a write passes the limit. With the signal ignored the
  // write fails with an error instead, which SQLite can report. The signal is ignored before the
  // limit is set and restored after the limit is lifted, so the default action cannot strike in
  // between.
  explicit FileSizeLimit(rlim_t bytes) : m_signal(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &m_old);
    // Starting from the old values leaves the hard limit alone; an unprivileged process could not
    // raise it again in the destructor.
    rlimit limited = m_old;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_signal);
  }
  // A copy would put the old limit back a second time, possibly while another limit is meant to
  // hold.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit m_old{};
  void (*m_signal)(int);
};

// Overwrites part of a file and keeps the rest: opening for both reading and writing does not
// truncate. That mode fails on a missing file, so a second attempt opens for writing alone, which
// creates it.
void WriteBytes(const std::filesystem::path& path, std::size_t offset, const std::string& bytes) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  if (!file) file.open(path, std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(PersistentSettingsTest, AStoreThatCannotBeReadOrWrittenStillAnswersWithTheLastWrite) {
  struct Case {
    const char* what;
    std::function<void()> damage;  // applied to a closed store holding resVersion = "old"
    // An empty function means no limit; otherwise the limit lasts as long as the returned object.
    std::function<std::unique_ptr<FileSizeLimit>()> limit;
    const char* errorLine;
    bool movedAside;
    // Null skips the check after the restart.
    const char* afterRestart;  // what resVersion reads in the next run
  };
  // Written at offset 0 this destroys the database header, so the file is no longer taken for a
  // database. At offset 4096 the header survives and the damage shows up in the pages behind it,
  // hence the different error text.
  const std::string garbage(4096, '\x5a');
  const Case cases[] = {
      {"not a database", [&] { WriteBytes(folder / "settings.db", 0, garbage); }, nullptr,
       "is unreadable (file is not a database); moved it to", true, "new"},
      {"damaged table pages", [&] { WriteBytes(folder / "settings.db", 4096, garbage); }, nullptr,
       "is unreadable (database disk image is malformed); moved it to", true, "new"},
      {"a full disk", [] {}, [] { return std::make_unique<FileSizeLimit>(0); }, "cannot be used (", false,
       "old"},
      {"unreadable and no room for a new one", [&] { WriteBytes(folder / "settings.db", 0, garbage); },
       [] { return std::make_unique<FileSizeLimit>(0); },
       "cannot be used (file is not a database; moved it to", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder);
    PersistentSettings::SetString("resVersion", "old");
    PersistentSettings::Close();
    c.damage();
    // The error counts below start from here.
    console.Clear();
    {
      // Held until the end of the block, so the limit covers the opening of the store and all
      // writes, but not the restart further down.
      const auto limit = c.limit ? c.limit() : nullptr;
      PersistentSettings::SetString("resVersion", "new");
      EXPECT_EQ(PersistentSettings::GetString("resVersion"), "new");
      PersistentSettings::SetInt("count", 3);
      PersistentSettings::DeleteKey("count");
      EXPECT_FALSE(PersistentSettings::HasKey("count"));
    }
    const auto errors = console.Texts(Engine::LogType::Error);
    // Five calls went through the failing store, yet the failure is reported once and not per
    // call.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.errorLine), std::string::npos) << errors[0];
    EXPECT_EQ(std::filesystem::exists(folder / "settings.db.unreadable"), c.movedAside);
    PersistentSettings::Close();
    if (c.afterRestart != nullptr) {
      // A file moved aside makes room for a new store that saves "new". On the full disk "new"
      // lived in memory alone and the untouched file still says "old".
      EXPECT_EQ(PersistentSettings::GetString("resVersion", "none"), c.afterRestart);
      EXPECT_EQ(console.Texts(Engine::LogType::Error).size(), 1u) << "the next run opens the store cleanly";
    }
    PersistentSettings::Close();
  }
}

TEST_F(PersistentSettingsTest, AFolderThatCannotBeMadeLeavesTheSettingsInMemory) {
  std::filesystem::create_directories(folder);
  // A regular file in the middle of the path makes creating the folder fail whatever rights the
  // user has.
  WriteBytes(folder / "file", 0, "not a folder");
  Engine::Application::SetPersistentDataPath((folder / "file" / "data").string());
  PersistentSettings::SetFloat("volume", 0.5f);
  // The second write shows that memory is updated in place and that no second error is logged.
  PersistentSettings::SetFloat("volume", 0.75f);
  EXPECT_FLOAT_EQ(PersistentSettings::GetFloat("volume"), 0.75f);
  const auto errors = console.Texts(Engine::LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("settings are kept in memory for this run"), std::string::npos) << errors[0];
}

}  // namespace
