/*
 * Pins down when objects and components die and what handles report afterwards: Destroy waits for
 * the end of the frame, DestroyImmediate acts at once. Each test keeps a handle or the owning
 * object across the destruction and asks that, not the destroyed object. The LiveCount checks
 * expect zero, so everything a test made must be gone by then.
 */
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "support/EngineFixture.h"

namespace {

class ObjectTest : public TestSupport::EngineTest {};

TEST_F(ObjectTest, DestroyTakesEffectAtTheEndOfTheFrame) {
  auto* go = Engine::GameObject::Create("a");
  Engine::Handle<Engine::GameObject> handle(go);
  Engine::Object::Destroy(go);
  EXPECT_TRUE(handle);  // still usable during the frame
  EXPECT_TRUE(go->IsDestroyPending());
  Frame();
  EXPECT_FALSE(handle);
  EXPECT_TRUE(handle == nullptr);
  EXPECT_EQ(Engine::ObjectLifetime::LiveCount(), 0u);
}

TEST_F(ObjectTest, ReusedSlotDoesNotRevivePreviousHandles) {
  auto* first = Engine::GameObject::Create("first");
  Engine::Handle<Engine::GameObject> old(first);
  Engine::Object::DestroyImmediate(first);
  auto* second = Engine::GameObject::Create("second");  // takes a freed slot
  EXPECT_FALSE(old);
  // Even if the second object took over the first one's storage, the two handles must differ, so
  // comparing bare addresses would not be enough.
  EXPECT_FALSE(old == Engine::Handle<Engine::GameObject>(second));
  EXPECT_EQ(Engine::Handle<Engine::GameObject>(second)->GetName(), "second");
}

TEST_F(ObjectTest, ChildrenAndComponentsDieWithTheirObject) {
  auto* parent = Engine::GameObject::Create("parent");
  auto* child = Engine::GameObject::Create("child");
  child->GetTransform()->SetParent(parent->GetTransform());
  Engine::Handle<Engine::GameObject> childHandle(child);
  Engine::Handle<Engine::Transform> childTransform(child->GetTransform());
  Engine::Object::DestroyImmediate(parent);
  EXPECT_FALSE(childHandle);
  EXPECT_FALSE(childTransform);
  EXPECT_EQ(Engine::ObjectLifetime::LiveCount(), 0u);
}

TEST_F(ObjectTest, DestroyingAComponentDetachesIt) {
  struct Tag : Engine::Behaviour {};
  auto* go = Engine::GameObject::Create();
  auto* tag = go->AddComponent<Tag>();
  Engine::Object::Destroy(tag);
  EXPECT_EQ(go->GetComponent<Tag>(), nullptr);  // pending components are not handed out
  Frame();
  // The tag left the list during Frame(); before that it was merely hidden from GetComponent.
  EXPECT_EQ(go->Components().size(), 1u);  // the transform
}

}  // namespace
