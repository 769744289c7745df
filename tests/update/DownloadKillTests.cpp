// A resource update killed at random points, dozens of times: a child process runs the download against
// the server and is killed (SIGKILL) after a chosen event (a bundle staged, the install begun) and a
// random delay. After each kill the next start's first step runs (finishing an install left unfinished),
// and every file of the bundle folder must then match one whole version, the old or the new, by checksum.
// A kill costs at most the bundles in flight: within one update, the bundles answered in full a second
// time are at most the requests in flight per kill.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>
#include <thread>

#include <fmt/format.h>

#include "ChildProcess.h"
#include "ResDownloadFixture.h"
#include "update/ResStaging.h"

namespace UpdateTesting {
namespace {

using Version = std::map<std::string, std::string>;  // file name -> MD5 text

constexpr std::size_t kRequestsAhead = 2;

class DownloadKillTest : public ResDownloadTest {
 protected:
  DownloadKillTest() {
    for (int i = 0; i < 24; ++i) {
      const std::size_t size = 20000 + static_cast<std::size_t>(i) * 300;
      oldBundles.push_back({fmt::format("k{:02}.abd", i), size, 1});
      newBundles.push_back({fmt::format("k{:02}.abd", i), size, i < 16 ? 2 : 1});
    }
    for (int i = 0; i < 4; ++i) newBundles.push_back({fmt::format("n{}.abd", i), 15000, 2});
    Serve(newBundles, 2);
    for (const Bundle& bundle : newBundles) newVersion[bundle.name] = Md5Of(bundle.size, bundle.version);
    newVersion["Linux"] = Md5Of(300, 2);
    newVersion["assetbundlemd5.txt"] =
        Engine::Md5::Digest(ReadBytes(ServedFile("assetbundlemd5.txt"))).ToString();
  }

  // The old version, whole, in the bundle folder; nothing staged.
  void InstallOldVersion() {
    fs::remove_all(External());
    fs::remove_all(Staging());
    fs::remove(HarlGame::ResStaging::CommitRecordPath());
    fs::create_directories(External());
    AssetBundleMD5Infos list;
    for (const Bundle& bundle : oldBundles) {
      WriteFile(External() / bundle.name, Content(bundle.size, bundle.version));
      list.AddAssetBundleMD5(bundle.name, Md5Of(bundle.size, bundle.version),
                             static_cast<std::int32_t>(bundle.size));
    }
    WriteFile(External() / "Linux", Content(300, 1));
    list.SerializeToFile((External() / "assetbundlemd5.txt").string());
    oldVersion = FolderVersion();
  }

  static void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // Every file the game would see; the progress list (and its temporary file) is the download's own.
  Version FolderVersion() const {
    Version files;
    for (const auto& entry : fs::directory_iterator(External())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("assetbundlemd5.txt.tmp")) continue;
      files[name] = Engine::Md5::Digest(ReadBytes(entry.path())).ToString();
    }
    return files;
  }

  struct Run {
    bool completed = false;  // the child ended by itself
    int exitStatus = 0;
    std::string events;
  };

  // Runs the child; kills it `delayMicroseconds` after the `count`-th `event`, unless it ends first.
  Run RunChild(char event, int count, int delayMicroseconds) {
    ChildProcess child({HARL_DOWNLOAD_CHILD, persistent.string(), host.dUrl, std::to_string(kRequestsAhead)});
    Run run;
    int seen = 0;
    for (;;) {
      const int next = child.ReadEvent();
      if (next == ChildProcess::kTimedOut) {
        ADD_FAILURE() << "the child said nothing for 20 s after \"" << run.events << "\"";
        break;
      }
      if (next == ChildProcess::kEnded) {
        run.completed = true;
        break;
      }
      run.events += static_cast<char>(next);
      if (next == event && ++seen == count) {
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds));
        break;
      }
    }
    if (!run.completed) child.Kill();
    run.exitStatus = child.Wait();
    if (!run.completed && WIFEXITED(run.exitStatus)) run.completed = true;  // it ended before the kill came
    return run;
  }

  std::vector<Bundle> oldBundles;
  std::vector<Bundle> newBundles;
  Version oldVersion;
  Version newVersion;
};

TEST_F(DownloadKillTest, EveryKillLeavesOneWholeVersionAndCostsOnlyTheBundlesInFlight) {
  InstallOldVersion();
  ASSERT_NE(oldVersion, newVersion);
  std::mt19937 random(20261225);
  int kills = 0;
  int killsInInstall = 0;
  int updates = 0;
  // Bundles answered in full more than once within one update: what kills cost.
  std::map<std::string, int> answeredInUpdate;
  int fetchedAgain = 0;
  const auto updateEnds = [&] {
    for (const auto& [name, times] : answeredInUpdate) fetchedAgain += times - 1;
    answeredInUpdate.clear();
  };
  for (int round = 0; kills < 30 && round < 200; ++round) {
    const bool duringInstall = round % 4 == 3;
    const char event = duringInstall ? 'c' : 'b';
    const int count = duringInstall ? 1 : 1 + static_cast<int>(random() % 4);
    // In every third round the kill follows the staging at once, while the frame may not have recorded it.
    const int delay =
        !duringInstall && round % 3 == 0 ? 0 : static_cast<int>(random() % (duringInstall ? 400 : 3000));
    SCOPED_TRACE(testing::Message() << "round " << round << ": after " << event << " #" << count << " and "
                                    << delay << " us");
    const Run run = RunChild(event, count, delay);

    HarlGame::ResStaging::FinishPendingCommit();  // the next start's first step
    const Version now = FolderVersion();
    EXPECT_TRUE(now == oldVersion || now == newVersion) << "a mixed folder after \"" << run.events << "\"";
    for (const auto& request : server.TakeRequests()) {
      const bool bundle =
          request.path.starts_with("/res/Linux/k") || request.path.starts_with("/res/Linux/n");
      if (request.complete && bundle) ++answeredInUpdate[request.path];
    }

    if (run.completed) {
      EXPECT_TRUE(WIFEXITED(run.exitStatus) && WEXITSTATUS(run.exitStatus) == 0) << run.exitStatus;
      EXPECT_EQ(now, newVersion);
      EXPECT_FALSE(fs::exists(Staging()));
      ++updates;
      updateEnds();
      InstallOldVersion();
    } else {
      ++kills;
      if (duringInstall) ++killsInInstall;
    }
  }
  updateEnds();
  EXPECT_EQ(kills, 30);
  EXPECT_GE(updates, 1);
  EXPECT_GE(killsInInstall, 5);
  // A kill loses at most the bundles in flight (the progress list is saved in the frame that staged a
  // bundle): never what earlier runs had staged.
  EXPECT_LE(fetchedAgain, static_cast<int>(kRequestsAhead) * kills)
      << kills << " kills, " << updates << " updates";
}

}  // namespace
}  // namespace UpdateTesting
