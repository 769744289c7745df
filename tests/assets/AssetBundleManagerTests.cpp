// The bundle manager over bundles built by the real builder: folder choice, reference counts, opens in
// flight, failures, the manifest operations, the initialisation tasks and the per-frame step.
#include "assets/AssetBundleManager.h"

#include <optional>

#include <gtest/gtest.h>

#include "ManagerFixture.h"
#include "assets/AssetBundleLoadOperations.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/TextAsset.h"

namespace AssetTests {
namespace {

using HarlGame::AssetBundles::AssetBundleMD5Infos;
using HarlGame::AssetBundles::Utility;

// Asset paths lead to bundles by their folder: this one lies in model.battle.abd, so loading it
// opens A and, through the manifest, B and C.
const std::string kUnitPath = "Model/Battle/Unit01";
// A = model.battle depends on B = shared.materials, which depends on C = shared.shaders.
const std::string kA = Utility::abNameEncrypt("model.battle.abd");
const std::string kB = Utility::abNameEncrypt("shared.materials.abd");
const std::string kC = Utility::abNameEncrypt("shared.shaders.abd");
const std::string kAudio = Utility::abNameEncrypt("audio.abd");
const std::string kScripts = Utility::abNameEncrypt("scripts.abd");

// Replaces the file by a new one (a mapped old file stays intact): overwritten with filler, or cut in half.
void Corrupt(const fs::path& file, bool truncate) {
  // The bytes are read before the file is removed, so the replacement can be derived from them.
  auto bytes = ReadBytes(file);
  if (truncate) {
    bytes.resize(bytes.size() / 2);
  } else {
    // Keeps the length of the file, so this variant is wrong in content alone, while the other one
    // is wrong in length.
    std::fill(bytes.begin(), bytes.end(), std::uint8_t{0x5A});
  }
  fs::remove(file);
  WriteBytes(file, bytes);
}

using AssetBundleManagerTest = ManagerTest;

// The external folder is chosen when an external list exists and its checksum for the bundle
// differs from the inner one. A name absent from one list counts as different, and a name absent
// from both counts as equal.
TEST_F(AssetBundleManagerTest, FolderFollowsTheTwoChecksumLists) {
  Initialise();
  fs::create_directories(external);
  // The bundle is put in both folders, so either choice can be opened and the path of the opened
  // bundle shows which was taken.
  fs::copy_file(inner / kAudio, external / kAudio);
  struct Case {
    const char* what;
    bool externalList;
    std::optional<std::string> innerMd5, externalMd5;
    bool fromInner;
  };
  const Case cases[] = {
      {"same checksum", true, "aa", "aa", true},
      {"different checksum", true, "aa", "bb", false},
      {"listed only externally", true, std::nullopt, "bb", false},
      {"listed only internally", true, "aa", std::nullopt, false},
      {"listed in neither", true, std::nullopt, std::nullopt, true},
      {"no external list", false, "aa", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both lists are replaced for each case, so nothing carries over. An empty external list and a
    // null one are distinct: "listed only internally" has an empty list and goes outside, while
    // "no external list" has a null one and stays inside.
    Manager::m_InnerABMD5Info = std::make_shared<AssetBundleMD5Infos>();
    if (c.innerMd5) Manager::m_InnerABMD5Info->AddAssetBundleMD5(kAudio, *c.innerMd5, 1);
    Manager::m_ExternalABMD5Info = c.externalList ? std::make_shared<AssetBundleMD5Infos>() : nullptr;
    // A case may give an external checksum only together with externalList, since the pointer is
    // null otherwise.
    if (c.externalMd5) Manager::m_ExternalABMD5Info->AddAssetBundleMD5(kAudio, *c.externalMd5, 1);

    const auto bundle = Manager::LoadAssetBundleSync(kAudio);
    ASSERT_TRUE(bundle);
    const std::string folder =
        c.fromInner ? Manager::GetInnerAssetBundlePath() : Manager::GetExternalAssetBundlePath();
    EXPECT_EQ(bundle->path(), folder + kAudio);
    // The bundle must be closed before the next case; while its record lives, a load would not
    // open the file again and the folder choice would not be tested.
    Manager::UnloadAssetBundle(kAudio, true);
    EXPECT_FALSE(bundle);
  }
}

// Follows two asynchronous loads of one asset through two releases. Counts rise at the call
// itself, not when the open completes, and each load adds one to the bundle and one to each
// dependency.
TEST_F(AssetBundleManagerTest, LoadsCountTheBundleAndEachDependencyAndReleasesCloseThem) {
  Initialise();
  // The manifest's list is the full chain: C is in it although A refers directly only to B.
  ASSERT_EQ(Manager::InnerAssetBundleManifestObject()->GetAllDependencies(kA),
            (std::vector<std::string>{kC, kB}));
  auto first = resources->LoadGameObjectAsync(kUnitPath);
  for (const auto& name : {kA, kB, kC}) EXPECT_EQ(CountOf(name), 1) << name;
  ASSERT_TRUE(WaitDone(first));
  // The bundles are open now; the second load counts them all again.
  auto second = resources->LoadGameObjectAsync(kUnitPath);
  for (const auto& name : {kA, kB, kC}) EXPECT_EQ(CountOf(name), 2) << name;
  ASSERT_TRUE(WaitDone(second));
  EXPECT_EQ(second->asset(), first->asset()) << "the same template while it lives";
  ASSERT_TRUE(first->asset());
  EXPECT_EQ(Manager::InProgressOperationCount(), 0u);

  // These handles are taken while the records exist. After the last release the table is empty,
  // and the handles are the only way left to see that the bundles were closed.
  std::vector<Engine::Handle<Engine::AssetBundle>> bundles;
  for (const auto& name : {kA, kB, kC})
    bundles.push_back(Manager::LoadAssetBundleInfos()[name]->m_AssetBundle);
  for (const auto& bundle : bundles) ASSERT_TRUE(bundle);

  // Gives back one of the two loads, so the counts drop from 2 to 1 and the bundles stay open.
  resources->UnloadRes(kUnitPath, 1, false);
  for (const auto& name : {kA, kB, kC}) EXPECT_EQ(CountOf(name), 1) << name;
  for (const auto& bundle : bundles) EXPECT_TRUE(bundle);

  // The last count goes, which removes the records and the dependency table entry and closes the
  // bundles. The false argument is what lets the loaded template live on.
  resources->UnloadRes(kUnitPath, 1, false);
  EXPECT_EQ(Manager::LoadAssetBundleInfos().Count(), 0);
  EXPECT_EQ(Manager::Dependencies().Count(), 0);
  for (const auto& bundle : bundles) EXPECT_FALSE(bundle);
  EXPECT_TRUE(first->asset()) << "closing without destroying keeps the loaded objects";
}

TEST_F(AssetBundleManagerTest, SynchronousLoadAndReleaseLeaveEveryCountAsItWas) {
  Initialise();
  // A's list names C and B; B's own list names C again. Another user holds B (and so C) throughout.
  ASSERT_TRUE(Manager::LoadAssetBundleSync(kB));
  ASSERT_TRUE(Manager::LoadAssetBundleSync(kA));
  EXPECT_EQ(CountOf(kA), 1);
  EXPECT_EQ(CountOf(kB), 2);
  // One count comes from loading B and one from loading A. It is not 3, because loading A counts
  // the names in its own list once and does not walk B's list as well.
  EXPECT_EQ(CountOf(kC), 2);
  Manager::UnloadAssetBundle(kA, false);
  EXPECT_EQ(CountOf(kA), 0);
  EXPECT_EQ(CountOf(kB), 1);
  EXPECT_EQ(CountOf(kC), 1);
  Manager::UnloadAssetBundle(kB, false);
  EXPECT_EQ(Manager::LoadAssetBundleInfos().Count(), 0) << "every bundle of the chain is closed";
}

// An open in flight is not cancelled by a release. The record goes at once, the open runs to its
// end, and the result is then discarded with an error stored under the bundle's name.
TEST_F(AssetBundleManagerTest, ReleaseWhileOpeningClosesTheBundleWhenTheOpenCompletes) {
  Initialise();
  auto operation = resources->LoadGameObjectAsync(kUnitPath);
  EXPECT_TRUE(Manager::LoadingAssetBundles().ContainsKey(kA));
  resources->UnloadRes(kUnitPath, 1, false);
  EXPECT_FALSE(Manager::LoadAssetBundleInfos().ContainsKey(kA));
  // The open takes some frames to finish, and the error exists only after that.
  ASSERT_TRUE(FramesUntil([] { return Manager::LoadingAssetBundles().Count() == 0; }));

  const std::string expected = "assetbundle " + kA + " is already unload before load ok.";
  EXPECT_EQ(Manager::LoadAssetBundleErrors()[kA], expected);
  EXPECT_TRUE(console.Contains("[AssetBundleManager] " + expected));
  std::optional<std::string> error;
  EXPECT_FALSE(Manager::GetLoadedAssetBundle(kA, error));
  EXPECT_EQ(error, expected);
  // The stored error ends the operation: it reports done but has no asset, so a caller waiting on
  // it does not hang.
  EXPECT_TRUE(operation->isDone());
  EXPECT_FALSE(operation->asset());

  // The next load starts a new open and forgets the error.
  auto again = resources->LoadGameObjectAsync(kUnitPath);
  // Checked before any frame runs: the load call itself clears the old error.
  EXPECT_FALSE(Manager::LoadAssetBundleErrors().ContainsKey(kA));
  ASSERT_TRUE(WaitDone(again));
  EXPECT_TRUE(again->asset());
}

// The release drops the record while the open goes on. The second load finds that open still in
// flight, reports the odd state once, and makes a new record which the same open then fills.
TEST_F(AssetBundleManagerTest, ReleaseAndReloadWhileOpeningLetsTheEarlierOpenFillTheNewRecord) {
  Initialise();
  auto operation = resources->LoadAudioClipAsync("Audio/Click");
  resources->UnloadRes("Audio/Click", 1, false);
  auto again = resources->LoadAudioClipAsync("Audio/Click");
  EXPECT_EQ(ErrorsContaining("[AssetBundleManager] " + kAudio +
                             " None Bundle Info But In AssetBundleLoads Dict!!!"),
            1);
  ASSERT_TRUE(WaitDone(again));
  EXPECT_TRUE(again->asset());
  // Only the second load is counted, since the first one's count went away with its record.
  EXPECT_EQ(CountOf(kAudio), 1);
}

TEST_F(AssetBundleManagerTest, CorruptBundleFailsAndStaysFailedUntilReleased) {
  // A good copy is kept outside the bundle folder, so that each round can end by repairing the
  // file.
  const fs::path pristine = root.Path() / "pristine.abd";
  fs::copy_file(inner / kAudio, pristine);
  Initialise();
  // The second round depends on the first one leaving a good file, no record and no stored error.
  for (const bool truncate : {false, true}) {
    SCOPED_TRACE(truncate ? "truncated" : "overwritten");
    Corrupt(inner / kAudio, truncate);
    // Drops the lines of the previous round, so the search for the engine's message below cannot
    // be met by an old one.
    console.Clear();

    auto first = resources->LoadAudioClipAsync("Audio/Click");
    ASSERT_TRUE(WaitDone(first));
    const std::string expected = kAudio + " is not a valid asset bundle. for asyncload";
    EXPECT_EQ(Manager::LoadAssetBundleErrors()[kAudio], expected);
    EXPECT_TRUE(console.Contains("Failed to open the bundle")) << "the engine names the reason";
    EXPECT_FALSE(first->asset());

    // Not retried while the record lives: the second load only counts.
    auto second = resources->LoadAudioClipAsync("Audio/Click");
    // No open was started, which shows that the second load relied on the failed record instead of
    // reading the file again.
    EXPECT_FALSE(Manager::LoadingAssetBundles().ContainsKey(kAudio));
    EXPECT_EQ(CountOf(kAudio), 2);
    // One step of the manager lets it drop the second operation from its list of running ones.
    Frame();
    EXPECT_TRUE(second->isDone());
    EXPECT_EQ(Manager::InProgressOperationCount(), 0u);

    // Releases both loads in one call, taking the count from 2 to 0.
    resources->UnloadRes("Audio/Click", 2, false);
    EXPECT_EQ(CountOf(kAudio), 0);
    EXPECT_TRUE(Manager::LoadAssetBundleErrors().ContainsKey(kAudio)) << "an unload keeps the error";
    // The corrupt file is removed first because copy_file, without options, fails when the target
    // exists.
    fs::remove(inner / kAudio);
    fs::copy_file(pristine, inner / kAudio);
    auto repaired = resources->LoadAudioClipAsync("Audio/Click");
    EXPECT_FALSE(Manager::LoadAssetBundleErrors().ContainsKey(kAudio));
    ASSERT_TRUE(WaitDone(repaired));
    EXPECT_TRUE(repaired->asset());
    // Closes the repaired bundle, so the next round has to open the newly corrupted file instead
    // of reusing this one.
    resources->UnloadRes("Audio/Click", 1, true);
  }
}

// A failed synchronous open returns nothing and stores no error, unlike the asynchronous path, yet
// its record and count remain and still have to be released.
TEST_F(AssetBundleManagerTest, SynchronousFailureLeavesARecordWithoutBundleAndNoError) {
  Corrupt(inner / kAudio, false);
  Initialise();
  EXPECT_FALSE(Manager::LoadAssetBundleSync(kAudio));
  EXPECT_EQ(CountOf(kAudio), 1);
  EXPECT_FALSE(Manager::LoadAssetBundleErrors().ContainsKey(kAudio));
  std::optional<std::string> error;
  EXPECT_FALSE(Manager::GetLoadedAssetBundle(kAudio, error));
  // With a record but neither a bundle nor a stored error, polling falls back to saying that no
  // open is in progress.
  EXPECT_EQ(error, "AssetBundle:" + kAudio + " not async open list");
  EXPECT_THROW(resources->LoadMainAssetSync("Audio/Click"), Engine::InvalidOperationError);
  // The load that threw was counted too: the count rose from 1 to 2 before the exception.
  EXPECT_EQ(CountOf(kAudio), 2);
}

// The outcomes are: no record (nothing, with an error), still opening (nothing, no error), ready
// (the bundle, no error), and ready with a dependency gone (the bundle and an error). A caller
// therefore has to look at both the result and the error.
TEST_F(AssetBundleManagerTest, PollingReportsTheFourOutcomes) {
  Initialise();
  std::optional<std::string> error;
  EXPECT_FALSE(Manager::GetLoadedAssetBundle(kA, error));
  EXPECT_EQ(error,
            "Can't Find AssetBundleName:" + kA + " In LoadAssetBundleInfos May be a bug or unloaded!!!");

  auto operation = resources->LoadGameObjectAsync(kUnitPath);
  EXPECT_FALSE(Manager::GetLoadedAssetBundle(kA, error));
  // The variable still held the text of the previous poll, so this also shows that polling resets
  // it.
  EXPECT_FALSE(error) << "still opening";
  ASSERT_TRUE(WaitDone(operation));
  EXPECT_TRUE(Manager::GetLoadedAssetBundle(kA, error));
  EXPECT_FALSE(error);

  // A dependency released behind the bundle's back: the bundle is handed out with the error.
  Manager::UnloadAssetBundle(kB, false);
  console.Clear();
  EXPECT_TRUE(Manager::GetLoadedAssetBundle(kA, error));
  const std::string missing =
      kA + " Can't Find dependency:" + kB + " In LoadAssetBundleInfos Must be a bug!!!";
  EXPECT_EQ(error, missing);
  // The whole list of error lines is compared, so the poll must log the problem exactly once.
  EXPECT_EQ(console.Texts(Engine::LogType::Error),
            std::vector<std::string>{"[AssetBundleManager] " + missing});
}

// The synchronous call does not wait for the open in flight. It returns nothing but still adds its
// count, which the caller owes back like any other.
TEST_F(AssetBundleManagerTest, SynchronousLoadDuringAnAsynchronousOpenOnlyCounts) {
  Initialise();
  auto operation = resources->LoadAudioClipAsync("Audio/Click");
  EXPECT_FALSE(Manager::LoadAssetBundleSync(kAudio));
  EXPECT_EQ(CountOf(kAudio), 2);
  ASSERT_TRUE(WaitDone(operation));
  EXPECT_TRUE(Manager::LoadAssetBundleSync(kAudio));
  // One count from the asynchronous load and two from the synchronous ones, including the one that
  // returned nothing.
  EXPECT_EQ(CountOf(kAudio), 3);
}

// A broken dependency does not block the bundle that needs it: the error is logged and the
// template is still delivered.
TEST_F(AssetBundleManagerTest, FailedDependencyIsReportedButTheAssetStillLoads) {
  Corrupt(inner / kC, false);
  Initialise();
  auto operation = resources->LoadGameObjectAsync(kUnitPath);
  ASSERT_TRUE(WaitDone(operation));
  EXPECT_TRUE(operation->asset());
  // At least one line is asked for, not exactly one, so the test does not fix how often the error
  // is repeated while the operation is polled.
  EXPECT_GE(ErrorsContaining("[AssetBundleManager] " + kA + "Loaded But it's dependency:" + kC +
                             " Load Error:" + kC + " is not a valid asset bundle. for asyncload"),
            1);
}

// Loading needs both the manifest and the checksum list. The test begins with neither, then
// supplies only the manifest, and expects a different message in each state.
TEST_F(AssetBundleManagerTest, LoadsBeforeInitialisationAreRefusedAndTheirOperationsFail) {
  auto operation = resources->LoadGameObjectAsync(kUnitPath);
  EXPECT_EQ(ErrorsContaining("[AssetBundleManager] Please initialize AssetBundleManifest by calling "
                             "AssetBundleManager.Initialize()"),
            1);
  // A refused load leaves no record behind, so there is no count to release.
  EXPECT_EQ(Manager::LoadAssetBundleInfos().Count(), 0);
  Frame();
  EXPECT_EQ(Manager::InProgressOperationCount(), 0u);
  // Cleared just before isDone, so the line checked next comes from that call: asking the finished
  // operation logs its error.
  console.Clear();
  EXPECT_TRUE(operation->isDone());
  EXPECT_EQ(console.Texts(Engine::LogType::Error),
            std::vector<std::string>{"Can't Find AssetBundleName:" + kA +
                                     " In LoadAssetBundleInfos May be a bug or unloaded!!!"});

  // A manifest but no checksum list.
  ASSERT_TRUE(RunToEnd(Manager::InitializeManifest()));
  // The manifest is now present, so this load gets past the first check and is stopped by the
  // missing list.
  resources->LoadGameObjectAsync(kUnitPath);
  EXPECT_EQ(ErrorsContaining("[AssetBundleManager] Please initialize AssetbundleMD5Info by calling "
                             "AssetBundleManager.Initialize()"),
            1);
  // Asking for a checksum without an inner list throws, whereas an empty list gives an empty
  // string, as the test with the missing file shows.
  EXPECT_THROW(Manager::GetAssetBundleMD5(kA), Engine::InvalidOperationError);
}

TEST_F(AssetBundleManagerTest, InitialisationStoresManifestsReleasesTheirBundlesAndPicksTheExternalOne) {
  // Without an external manifest only the inner one is loaded.
  Initialise();
  EXPECT_FALSE(Manager::AssetBundleManifestObject());
  ASSERT_TRUE(Manager::InnerAssetBundleManifestObject());
  EXPECT_FALSE(Manager::m_ExternalABMD5Info);
  ASSERT_TRUE(Manager::m_InnerABMD5Info);
  // The manifests are kept as objects while the bundles they came from are released, so
  // initialisation leaves no counts behind.
  EXPECT_EQ(Manager::LoadAssetBundleInfos().Count(), 0);
  EXPECT_EQ(Manager::InProgressOperationCount(), 0u);
  EXPECT_TRUE(Manager::GetAssetBundleHash(kA).IsValid());

  // A downloaded update: the scripts changed, everything else is the same.
  WriteText(src / "scripts.bytes", "updated script archive bytes");
  const auto update = BuildTo(external);
  // Running the task again reports the inner list as already loaded but still loads the external
  // one, which did not exist the first time.
  ASSERT_TRUE(RunToEnd(Manager::InitializeMD5Info()));
  EXPECT_EQ(ErrorsContaining("[AssetBundleManager] Inner AB MD5Info already loaded!!"), 1);
  EXPECT_EQ(ErrorsContaining("[AssetBundleManager] External AB MD5Info already loaded!!"), 0);
  ASSERT_TRUE(RunToEnd(Manager::InitializeManifest()));
  ASSERT_TRUE(Manager::AssetBundleManifestObject());
  EXPECT_EQ(Manager::LoadAssetBundleInfos().Count(), 0) << "both manifest bundles were released";
  for (const auto& built : update.bundles) {
    // After the update the checksums answered are those of the new build, for the changed bundle
    // as well as the unchanged ones.
    EXPECT_EQ(Manager::GetAssetBundleMD5(built.name), built.md5) << built.plainName;
  }

  auto scripts = resources->LoadTextAssetAsync("scripts");
  auto unit = resources->LoadGameObjectAsync(kUnitPath);
  ASSERT_TRUE(WaitDone(scripts));
  ASSERT_TRUE(WaitDone(unit));
  const auto text = scripts->asset();
  ASSERT_TRUE(text);
  EXPECT_EQ(std::string(text->buffer.begin(), text->buffer.end()), "updated script archive bytes");
  // The scripts differ between the two lists, so they come from the external folder.
  EXPECT_EQ(Manager::LoadAssetBundleInfos()[kScripts]->m_AssetBundle->path(),
            Manager::GetExternalAssetBundlePath() + kScripts);
  // The unit's bundle has the same checksum in both lists and is therefore opened from the inner
  // folder, although a copy lies outside too.
  EXPECT_EQ(Manager::LoadAssetBundleInfos()[kA]->m_AssetBundle->path(),
            Manager::GetInnerAssetBundlePath() + kA);

  // Now the external list is loaded as well, so its message appears for the first time.
  ASSERT_TRUE(RunToEnd(Manager::InitializeMD5Info()));
  EXPECT_EQ(ErrorsContaining("[AssetBundleManager] External AB MD5Info already loaded!!"), 1);
}

// The manifest's bundle has already been released, so only the manager's own hold keeps the
// manifest object alive when unused assets are cleared.
TEST_F(AssetBundleManagerTest, ManifestsSurviveClearingUnusedAssets) {
  Initialise();
  resources->ClearUnusedRes();
  Frame();
  EXPECT_TRUE(Manager::InnerAssetBundleManifestObject());
}

TEST_F(AssetBundleManagerTest, FailedManifestBundleStoresNothingAndIsReleased) {
  Corrupt(inner / "Linux", false);
  // The checksum list is loaded separately because a bundle load is refused without it, and the
  // test would then fail for the wrong reason.
  ASSERT_TRUE(RunToEnd(Manager::InitializeMD5Info()));
  auto operation = Manager::LoadInnerManifest();
  ASSERT_TRUE(WaitDone(operation));
  EXPECT_FALSE(Manager::InnerAssetBundleManifestObject());
  // The loader gives back its count on failure too. The error outlives the record and can still be
  // read by name.
  EXPECT_EQ(Manager::LoadAssetBundleInfos().Count(), 0);
  EXPECT_EQ(Manager::LoadAssetBundleErrors()["Linux"], "Linux is not a valid asset bundle. for asyncload");
}

TEST_F(AssetBundleManagerTest, MalformedChecksumListEndsTheTaskAndKeepsThePreviousList) {
  Initialise();
  // Holds the list itself and not a copy of its entries, so the last check can compare identity.
  const auto previous = Manager::m_InnerABMD5Info;
  WriteBytes(inner / "assetbundlemd5.txt", {0xFF, 0xFF, 0xFF, 0xFF});  // a negative name length
  auto task = Engine::Routines::Start(Manager::LoadInnerABMD5Info());
  // Done without a frame in between: the task reads the list and fails within the call that starts
  // it.
  EXPECT_TRUE(task.IsDone());
  EXPECT_TRUE(task.Failed());
  // The same object is still in place, so a failed read does not replace the list or leave it
  // null.
  EXPECT_EQ(Manager::m_InnerABMD5Info, previous);
}

TEST_F(AssetBundleManagerTest, MissingInnerListGivesAnEmptyList) {
  fs::remove(inner / "assetbundlemd5.txt");
  ASSERT_TRUE(RunToEnd(Manager::InitializeMD5Info()));
  ASSERT_TRUE(Manager::m_InnerABMD5Info);
  EXPECT_EQ(Manager::m_InnerABMD5Info->m_AssetBundleMD5.Count(), 0);
  // The list exists but has no entry for the bundle, so the answer is an empty string and not an
  // exception.
  EXPECT_EQ(Manager::GetAssetBundleMD5(kA), "");
}

// The text of the dumps is matched exactly, so a change in wording, spacing or order shows up
// here.
TEST_F(AssetBundleManagerTest, DumpsWriteTheTablesOnlyWhenTheDebugChannelIsVisible) {
  Initialise();
  auto operation = resources->LoadGameObjectAsync(kUnitPath);
  ASSERT_TRUE(WaitDone(operation));
  console.Clear();
  resources->DumpAssetBundleInfo();
  // With the log mode the fixture leaves in place, the dump writes nothing at all.
  EXPECT_TRUE(console.Lines().empty());

  Manager::m_LogMode = Manager::LogMode::All;
  resources->DumpAssetBundleInfo();
  resources->DumpResAssetbundleLoad(kUnitPath);
  resources->DumpResAssetbundleLoad("Nowhere/Nothing");
  // Each dump is one log entry with line breaks inside it, so three calls give three entries.
  const auto lines = console.Texts(Engine::LogType::Log);
  ASSERT_EQ(lines.size(), 3u);
  // Each info line gives the bundle's name, whether it is open, and its count. A comes first, then
  // its dependencies in the manifest's order, C before B. Only A has a dependency entry, since the
  // other two were loaded on its behalf.
  EXPECT_EQ(lines[0],
            "[AssetBundleManager] ============= DumpAssetBundleInfo, count 3 =============\n"
            "info: " +
                kA +
                ",True,1\n"
                "info: " +
                kC +
                ",True,1\n"
                "info: " +
                kB +
                ",True,1\n"
                "============= DependencyInfo, count 1 =============\n"
                "depend:" +
                kA +
                ":\n"
                "        " +
                kC +
                "\n"
                "        " +
                kB +
                "\n"
                "============= AsyncLoadFile, count 0 =============\n"
                "============= DumpAssetBundleInfo End =============");
  // The dump for one asset path resolves the path to its bundle and then prints that bundle and
  // its dependencies, here with a space after each comma.
  EXPECT_EQ(lines[1], "[AssetBundleManager] ============= DumpAssetBundleInfo:" + kA +
                          " Begin =============\n"
                          "Info: " +
                          kA +
                          ", True, 1\n"
                          "============= DependInfo:" +
                          kA +
                          " =============\n"
                          "DP Info: " +
                          kC +
                          ", True, 1\n"
                          "DP Info: " +
                          kB +
                          ", True, 1\n"
                          "============= DumpAssetBundleInfo:" +
                          kA + " End =============");
  // The folder part of "Nowhere/Nothing" in lower case gives the bundle name. No such bundle was
  // loaded, so the dump says so for both the record and the dependencies and does not fail.
  const std::string nowhere = Utility::abNameEncrypt("nowhere.abd");
  EXPECT_EQ(lines[2], "[AssetBundleManager] ============= DumpAssetBundleInfo:" + nowhere +
                          " Begin =============\n"
                          "======== Not Contail Assetbundle:" +
                          nowhere +
                          " in Load Infos\n"
                          "======== Assetbundle:" +
                          nowhere +
                          " has no dependence\n"
                          "============= DumpAssetBundleInfo:" +
                          nowhere + " End =============");
}

}  // namespace
}  // namespace AssetTests
