/*
 * Checks how component singletons are created, found again and refused, and how the manager
 * registry hands out components by name. An instance lives on a child of one persistent root
 * object, named after its full type, and that name is also how an existing child is found. Tests
 * that destroy an object run a frame before looking at the result.
 */
#include <gtest/gtest.h>

#include "core/BehaviourSingleton.h"
#include "core/BehhaviourRoot.h"
#include "core/Manager.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "support/CoreFixture.h"

namespace HarlGame::Testing {
class Widget : public Core::BehaviourSingleton<Widget> {};
class Other : public Engine::Behaviour {};
}  // namespace HarlGame::Testing

namespace {

using HarlGame::Testing::Widget;

class BehaviourSingletonTest : public TestSupport::CoreTest {};

TEST_F(BehaviourSingletonTest, LivesUnderThePersistentRootWithItsFullTypeName) {
  auto widget = Widget::instance();
  // Fatal on failure, because the widget is dereferenced below.
  ASSERT_TRUE(widget);
  EXPECT_EQ(Widget::instance(), widget);
  Engine::GameObject* object = widget->GetGameObject();
  EXPECT_EQ(object->GetName(), "_HarlGame.Testing.Widget");
  EXPECT_EQ(object->GetTransform()->GetParent(), HarlGame::Core::BehhaviourRoot::GetRootGo());
  EXPECT_EQ(HarlGame::Core::BehhaviourRoot::GetRootGo()->GetGameObject()->GetName(), "__inst_root");
  EXPECT_EQ(object->GetScene(), Engine::SceneManager::PersistentScene());
}

TEST_F(BehaviourSingletonTest, ADestroyedInstanceIsNeverRecreated) {
  auto widget = Widget::instance();
  Engine::Object::Destroy(widget->GetGameObject());
  Frame();
  EXPECT_FALSE(Widget::HasInstance());
  EXPECT_TRUE(Widget::instance() == nullptr);
  // Asking again after the destruction returned null, and the empty root confirms that no
  // replacement object was made on the way.
  EXPECT_EQ(HarlGame::Core::BehhaviourRoot::GetRootGo()->ChildCount(), 0);
}

TEST_F(BehaviourSingletonTest, AnExistingChildIsReused) {
  // The name must match the generated one exactly, underscore included, or a second child would be
  // created beside this one.
  auto* existing = Engine::GameObject::Create("_HarlGame.Testing.Widget");
  existing->GetTransform()->SetParent(HarlGame::Core::BehhaviourRoot::GetRootGo(), false);
  auto* component = existing->AddComponent<Widget>();
  EXPECT_EQ(Widget::instance().Get(), component);
  EXPECT_EQ(HarlGame::Core::BehhaviourRoot::GetRootGo()->ChildCount(), 1);
}

TEST_F(BehaviourSingletonTest, OutsidePlayModeThereIsNoInstance) {
  Engine::Application::SetPlaying(false);
  EXPECT_FALSE(Widget::instance());
  Engine::Application::SetPlaying(true);
  // A request refused outside play mode leaves no mark, unlike a destroyed instance, which blocks
  // creation for good.
  EXPECT_TRUE(Widget::instance());  // nothing was made before, so it is made now
}

TEST_F(BehaviourSingletonTest, ManagerRegistryChecksTypes) {
  Engine::GameObject::Create("GameManager");
  auto& manager = HarlGame::Manager::Instance();
  EXPECT_EQ(manager.GetManager<HarlGame::Testing::Other>("Other"), nullptr);
  auto* other = manager.AddManager<HarlGame::Testing::Other>("Other");
  EXPECT_EQ(manager.AddManager<HarlGame::Testing::Other>("Other"), other);
  EXPECT_EQ(manager.GetManager<HarlGame::Testing::Other>("Other"), other);
  // The name is already taken by a component of another type. Adding under the same name and type
  // returns the existing component, but a differing type throws instead of replacing it.
  EXPECT_THROW(manager.AddManager<Widget>("Other"), Engine::InvalidCastError);
}

}  // namespace
