#pragma once
// A fresh host with the standard source folder built by the real bundle builder into the inner bundle folder
// (<root>/StreamingAssets/Linux/), an empty external folder (<root>/persistent/Linux/), the bundle manager
// reset and the resource manager running. Frames are driven by hand; waits poll frames with a deadline,
// since bundle opens and asset loads run on the engine's worker thread.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BundleFixture.h"
#include "assets/AssetBundleManager.h"
#include "assets/ResourceManager.h"
#include "assets/Utility.h"
#include "core/AppConst.h"
#include "engine/Application.h"
#include "engine/Routine.h"
#include "support/CoreFixture.h"

namespace AssetTests {

class ManagerTest : public TestSupport::CoreTest {
 protected:
  using Manager = HarlGame::AssetBundles::AssetBundleManager;

  // The bundle manager's state is forgotten with the component singletons (CoreTest).
  ManagerTest() {
    Engine::Application::SetStreamingAssetsPath((root.Path() / "StreamingAssets").string());
    Engine::Application::SetPersistentDataPath((root.Path() / "persistent").string());
    WriteStandardSources(src);
    BuildTo(inner);
    resources = HarlGame::ResourceManager::instance();
  }
  ~ManagerTest() override {
    EXPECT_THAT(Manager::TableFaults(), ::testing::IsEmpty());
    HarlGame::AppConst::IsABNameEncrypt = true;
    HarlGame::AppConst::IsResEncrypt = true;
  }

  HarlPack::BundleBuildResult BuildTo(const fs::path& out) {
    HarlPack::BundleBuildOptions options;
    options.sourceDir = src;
    options.outputDir = out;
    options.platform = "Linux";
    return HarlPack::BuildBundles(options);
  }

  // Runs frames until `done` holds, with the bundle table sound after each; false after ten seconds.
  bool FramesUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Frame();
      EXPECT_THAT(Manager::TableFaults(), ::testing::IsEmpty());
      std::this_thread::yield();
    }
    return true;
  }

  bool RunToEnd(Engine::Routine routine) {
    auto handle = Engine::Routines::Start(std::move(routine));
    return FramesUntil([&] { return handle.IsDone(); });
  }

  // Both initialisation tasks, as the hot update runs them.
  void Initialise() {
    ASSERT_TRUE(RunToEnd(Manager::InitializeMD5Info()));
    ASSERT_TRUE(RunToEnd(Manager::InitializeManifest()));
  }

  template <class Operation>
  bool WaitDone(const std::shared_ptr<Operation>& operation) {
    return FramesUntil([&] { return operation->IsDone(); });
  }

  // The bundle name the manager knows a plain name by (hashed, as built).
  static std::string Hashed(const std::string& plainName) {
    return HarlGame::AssetBundles::Utility::abNameEncrypt(plainName);
  }

  static int CountOf(const std::string& bundleName) {
    const auto& infos = Manager::LoadAssetBundleInfos();
    return infos.ContainsKey(bundleName) ? infos[bundleName]->m_ReferencedCount : 0;
  }

  int ErrorsContaining(const std::string& fragment) const {
    int count = 0;
    for (const auto& text : console.Texts(Engine::LogType::Error))
      count += text.find(fragment) != std::string::npos;
    return count;
  }

  TempDir root;
  fs::path src = root.Path() / "src";
  fs::path inner = root.Path() / "StreamingAssets" / "Linux";
  fs::path external = root.Path() / "persistent" / "Linux";
  Engine::Handle<HarlGame::ResourceManager> resources;
};

}  // namespace AssetTests
