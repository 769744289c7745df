/*
 * Covers the tree of transforms and the scenes that hold it: lookup by name or path, child order,
 * world values derived from parents, and which objects survive a scene load. Objects are created
 * at the top level and hung under a parent through their transforms. Lookups through GameObject
 * honour the active state, while those through Transform follow the tree alone.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "support/EngineFixture.h"

namespace {

using Engine::GameObject;
using Engine::SceneManager;

class SceneGraphTest : public TestSupport::EngineTest {
 protected:
  // Passing false keeps the local values as they are instead of preserving the world position. The
  // child is returned so that calls can be nested into a deeper tree.
  GameObject* Child(GameObject* parent, const char* name) {
    auto* go = GameObject::Create(name);
    go->GetTransform()->SetParent(parent->GetTransform(), false);
    return go;
  }
};

TEST_F(SceneGraphTest, FindByNameAndPathSkipsInactiveObjects) {
  auto* root = GameObject::Create("UI");
  auto* panel = Child(root, "Panel");
  auto* button = Child(panel, "Button");
  EXPECT_EQ(GameObject::Find("Button"), button);
  EXPECT_EQ(GameObject::Find("UI/Panel/Button"), button);
  EXPECT_EQ(GameObject::Find("UI/Missing"), nullptr);
  EXPECT_EQ(root->GetTransform()->Find("Panel/Button"), button->GetTransform());

  // Switches the button off through its parent: its own flag stays set, but it no longer counts as
  // active in the hierarchy.
  panel->SetActive(false);
  EXPECT_FALSE(button->ActiveInHierarchy());
  EXPECT_TRUE(button->ActiveSelf());
  EXPECT_EQ(GameObject::Find("Button"), nullptr);
  EXPECT_EQ(GameObject::FindIncludingInactive("UI/Panel/Button"), button);
  EXPECT_EQ(root->GetTransform()->Find("Panel/Button"), button->GetTransform());  // transforms see all
}

TEST_F(SceneGraphTest, ChildrenKeepTheirOrder) {
  auto* root = GameObject::Create("root");
  auto* a = Child(root, "a");
  auto* b = Child(root, "b");
  auto* c = Child(root, "c");
  // Moves the last child to the front and shifts the others back, so a, b, c becomes c, a, b.
  c->GetTransform()->SetSiblingIndex(0);
  auto* t = root->GetTransform();
  ASSERT_EQ(t->ChildCount(), 3);
  EXPECT_EQ(t->GetChild(0), c->GetTransform());
  EXPECT_EQ(t->GetChild(1), a->GetTransform());
  EXPECT_EQ(t->GetChild(2), b->GetTransform());
  // An index past the end gives null.
  EXPECT_EQ(t->GetChild(3), nullptr);
}

TEST_F(SceneGraphTest, WorldValuesFollowTheParents) {
  auto* parent = GameObject::Create("parent");
  parent->GetTransform()->localPosition = {10, 0, 0};
  parent->GetTransform()->SetLocalEulerAngles({0, 90, 0});
  parent->GetTransform()->localScale = {2, 2, 2};
  auto* child = Child(parent, "child");
  // The offset (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and then moved by the
  // parent's (10, 0, 0), which gives (12, 0, 0).
  child->GetTransform()->localPosition = {0, 0, 1};
  // +z rotated 90 degrees about y is +x; scaled by 2.
  EXPECT_TRUE(glm::all(glm::epsilonEqual(child->GetTransform()->GetPosition(), glm::vec3(12, 0, 0), 1e-4f)));

  // Re-parenting with the world position kept leaves the object where it is.
  auto* other = GameObject::Create("other");
  other->GetTransform()->localPosition = {0, 5, 0};
  child->GetTransform()->SetParent(other->GetTransform(), true);
  EXPECT_TRUE(glm::all(glm::epsilonEqual(child->GetTransform()->GetPosition(), glm::vec3(12, 0, 0), 1e-4f)));
  // The new parent has no rotation or scale, so the local position is the plain difference (12, 0,
  // 0) - (0, 5, 0).
  EXPECT_TRUE(glm::all(glm::epsilonEqual(child->GetTransform()->localPosition, glm::vec3(12, -5, 0), 1e-4f)));
}

TEST_F(SceneGraphTest, PersistentObjectsSurviveASingleSceneLoad) {
  // Scenes are loaded by name, so the builder has to be registered before LoadScene.
  SceneManager::RegisterSceneBuilder("Level", [](Engine::Scene&) { GameObject::Create("LevelObject"); });
  auto* keep = GameObject::Create("Keep");
  Child(keep, "KeepChild");
  // Marking the root is enough; its child goes along and is still found by path after the load.
  SceneManager::DontDestroyOnLoad(keep);
  Engine::Handle<GameObject> dropped(GameObject::Create("Dropped"));

  Engine::Scene* level = SceneManager::LoadScene("Level");
  ASSERT_NE(level, nullptr);
  EXPECT_FALSE(dropped);
  EXPECT_NE(GameObject::Find("Keep/KeepChild"), nullptr);
  // What a builder creates belongs to the scene being loaded.
  EXPECT_EQ(GameObject::Find("LevelObject")->GetScene(), level);
  EXPECT_EQ(keep->GetScene(), SceneManager::PersistentScene());

  // An additive load leaves the Level loaded before in place beside the new one.
  SceneManager::LoadScene("Level", Engine::LoadSceneMode::Additive);
  EXPECT_EQ(SceneManager::LoadedScenes().size(), 2u);
  EXPECT_EQ(SceneManager::LoadScene("Unknown"), nullptr);
}

}  // namespace
