// Scene loads through the frame loop: single and additive, synchronous and asynchronous with activation
// held back, unloads, the active scene and the events in their order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/scene/SceneLoader.h"
#include "support/EngineFixture.h"

namespace {

using Engine::LoadSceneMode;
using Engine::SceneLoader;
using Engine::SceneRef;

// Registers three small scenes and writes the loader's events into one list of strings, so a test
// can compare both the content and the order of what was raised.
class SceneLoaderTest : public TestSupport::EngineTest {
 protected:
  SceneLoaderTest() {
    for (const char* name : {"menu", "game", "hud"}) {
      // Each builder makes a single root object named after its scene. The name is captured by
      // value because the loop variable is gone when the builder runs; the literal it points to
      // lives on.
      Engine::SceneManager::RegisterSceneBuilder(
          name, [name](Engine::Scene&) { Engine::GameObject::Create(std::string(name) + " root"); });
    }
    using Loaded = Engine::Event<SceneRef, LoadSceneMode>::Listener;
    using Unloaded = Engine::Event<SceneRef>::Listener;
    using Changed = Engine::Event<SceneRef, SceneRef>::Listener;
    SceneLoader::sceneLoaded().AddListener(Loaded::Unique([this](SceneRef scene, LoadSceneMode mode) {
      events.push_back("loaded " + scene.name() +
                       (mode == LoadSceneMode::Additive ? " additive" : " single"));
    }));
    SceneLoader::sceneUnloaded().AddListener(Unloaded::Unique([this](SceneRef scene) {
      // Writes the handle, not the name, because the scene is expected to be gone by the time this
      // event is raised. If it were still valid, the suffix would make the comparison in the
      // unload test fail.
      events.push_back("unloaded " + std::to_string(scene.handle) + (scene.IsValid() ? " still there" : ""));
    }));
    SceneLoader::activeSceneChanged().AddListener(
        Changed::Unique([this](SceneRef, SceneRef now) { events.push_back("active " + now.name()); }));
  }
  std::vector<std::string> events;
};

TEST_F(SceneLoaderTest, LoadsWaitForTheNextFrameThenReplaceOrAdd) {
  // Walks through a single load, an additive one and a second single load, each taking effect in
  // the following frame.
  SceneLoader::LoadScene("menu");
  EXPECT_EQ(SceneLoader::sceneCount(), 0);  // nothing is built while behaviours run
  Frame();
  EXPECT_EQ(SceneLoader::GetActiveScene().name(), "menu");

  SceneLoader::LoadScene("hud", LoadSceneMode::Additive);
  Frame();
  EXPECT_EQ(SceneLoader::sceneCount(), 2);
  EXPECT_EQ(SceneLoader::GetActiveScene().name(), "menu");  // additive keeps the active scene
  const SceneRef hud = SceneLoader::GetSceneByName("hud");
  ASSERT_EQ(hud.GetRootGameObjects().size(), 1u);
  EXPECT_EQ(hud.GetRootGameObjects()[0]->GetName(), "hud root");

  // A single load replaces both open scenes, menu and hud, which leaves a count of 1.
  SceneLoader::LoadScene("game");
  Frame();
  EXPECT_EQ(SceneLoader::sceneCount(), 1);
  EXPECT_FALSE(hud.IsValid());  // a kept reference to an unloaded scene
  EXPECT_EQ(SceneLoader::GetSceneAt(0).name(), "game");
  // A single load changes the active scene before it reports the load, and an additive one reports
  // only the load. The list holds no unloaded entry for the two scenes that the last load
  // replaced.
  EXPECT_EQ(events, (std::vector<std::string>{"active menu", "loaded menu single", "loaded hud additive",
                                              "active game", "loaded game single"}));
}

TEST_F(SceneLoaderTest, AsyncLoadsHoldAtNinetyPercentUntilActivationAndKeepTheirOrder) {
  auto game = SceneLoader::LoadSceneAsync("game", LoadSceneMode::Additive);
  // Set before the first frame, so the load has no chance to activate on its own.
  game->allowSceneActivation = false;
  auto hud = SceneLoader::LoadSceneAsync("hud", LoadSceneMode::Additive);
  EXPECT_EQ(game->progress(), 0.0f);
  Frames(3);
  // Several frames pass to show that the progress stops at 0.9 and stays there for as long as
  // activation is withheld.
  EXPECT_FLOAT_EQ(game->progress(), 0.9f);
  EXPECT_FALSE(game->isDone());
  EXPECT_FALSE(hud->isDone());  // queued behind the held load
  // Neither scene is counted yet: the held one is not activated and the one behind it has not been
  // reached.
  EXPECT_EQ(SceneLoader::sceneCount(), 0);
  game->allowSceneActivation = true;
  // One frame is enough for both: releasing the first load lets the queued one finish in the same
  // frame.
  Frame();
  EXPECT_TRUE(game->isDone() && hud->isDone());
  EXPECT_EQ(game->progress(), 1.0f);
  EXPECT_EQ(game->scene().name(), "game");
  EXPECT_EQ(SceneLoader::sceneCount(), 2);
}

TEST_F(SceneLoaderTest, UnloadsActiveSceneAndFailures) {
  // Two loads queued together both finish in the one frame below, the single load first and the
  // additive one on top of it.
  SceneLoader::LoadScene("menu");
  SceneLoader::LoadScene("hud", LoadSceneMode::Additive);
  Frame();
  const SceneRef hud = SceneLoader::GetSceneByName("hud");
  EXPECT_TRUE(SceneLoader::SetActiveScene(hud));
  // New objects go into the active scene, which is now hud although menu was loaded first.
  EXPECT_EQ(Engine::GameObject::Create("made now")->GetScene()->Name(), "hud");
  // A default reference names no loaded scene, so the call returns false instead of switching.
  EXPECT_FALSE(SceneLoader::SetActiveScene(SceneRef{}));

  // Three requests share the next frame: one valid unload of the active scene, a load of a name
  // without a builder, and an unload of a scene that is registered but not loaded.
  auto unload = SceneLoader::UnloadSceneAsync("hud");
  auto missing = SceneLoader::LoadSceneAsync("nowhere");
  auto notLoaded = SceneLoader::UnloadSceneAsync("game");
  Frame();
  // Failed operations finish too, so code that waits for isDone never hangs on them. The failure
  // shows in the invalid scene reference and on the console.
  EXPECT_TRUE(unload->isDone() && missing->isDone() && notLoaded->isDone());
  EXPECT_FALSE(missing->scene().IsValid());
  // With hud gone, the remaining scene becomes the active one.
  EXPECT_EQ(SceneLoader::GetActiveScene().name(), "menu");
  EXPECT_TRUE(console.Contains("Cannot load the scene 'nowhere'"));
  EXPECT_TRUE(console.Contains("Cannot unload the scene 'game'"));
  // The unload must be the last event, so anything raised for the change of active scene has to
  // come before it. The handle can still be read from the kept reference after the scene itself is
  // gone.
  EXPECT_EQ(events.back(), "unloaded " + std::to_string(hud.handle));
}

}  // namespace
