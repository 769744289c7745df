/*
 * Checks what scripts see of engine objects: identity, destruction, events and handles. The
 * fixture registers a small class tree on a Lua state, and the tests pass objects between C++ and
 * script globals and compare both sides. A userdata can outlive its object, so several tests
 * destroy the object first and then use the script value that is left. Script failures come back
 * as text through ErrorOf, and the expected strings include the chunk name and line.
 */
#include <string>

#include <gtest/gtest.h>

#include "BindingTestSupport.h"
#include "binding/Class.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace {

using BindingTest::ErrorOf;

// Not registered: pushed, it shows as the most derived registered class, Component.
class Spinner : public Engine::Behaviour {
 public:
  const char* TypeName() const override { return "Spinner"; }
};

// Registered by the fixture together with its event, so a script can reach onClick on the value
// that AddClicker returns.
class Clicker : public Engine::Behaviour {
 public:
  const char* TypeName() const override { return "Clicker"; }
  Engine::Event<int> onClick;
};

class EngineObjectTest : public BindingTest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    using Engine::GameObject;
    using Engine::Object;
    // Each Base<> below names a class registered above it, from Object down to Transform and
    // Clicker.
    Binding::Class<Object>(lua, "Engine.Object")
        .Property("name", &Object::GetName, &Object::SetName)
        .StaticMethod(
            "Describe",
            [](const Object* object) { return object != nullptr ? object->GetName() : std::string("null"); })
        .StaticMethod("Destroy", [](Object* object) { Object::Destroy(object); });
    Binding::Class<Engine::Component>(lua, "Engine.Component")
        .Base<Object>()
        .Method("GetGameObject", &Engine::Component::GetGameObject);
    Binding::Class<Engine::Transform>(lua, "Engine.Transform")
        .Base<Engine::Component>()
        .Method("SetParent", &Engine::Transform::SetParent)
        .Property("childCount", &Engine::Transform::ChildCount);
    // Select fixes the signature of GetTransform to bind. FindAsObject returns what Find returns,
    // but typed as Object*, so a test can tell whether a pushed object gets its own class or that
    // of the pointer.
    Binding::Class<GameObject>(lua, "Engine.GameObject")
        .Base<Object>()
        .StaticMethod("New", [](std::string name) { return GameObject::Create(std::move(name)); })
        .StaticMethod("Find", &GameObject::Find)
        .StaticMethod("FindAsObject", [](std::string_view name) -> Object* { return GameObject::Find(name); })
        .Method("GetTransform", Binding::Select<Engine::Transform*()>(&GameObject::GetTransform))
        .Method("AddSpinner", [](GameObject& self) { return self.AddComponent<Spinner>(); })
        .Method("AddClicker", [](GameObject& self) { return self.AddComponent<Clicker>(); });
    Binding::Class<Clicker>(lua, "Engine.Clicker")
        .Base<Engine::Component>()
        .Event("onClick", &Clicker::onClick);
  }

  // GoogleTest builds a new fixture for each test, so globals set by one script never reach
  // another test.
  Binding::LuaState lua;
};

// rawequal bypasses any __eq metamethod, so it passes only if Find returns the very same userdata
// and not just an equal one.
TEST_F(EngineObjectTest, EachObjectHasOneUserdataSoEqualityIsIdentity) {
  lua.Run(R"(
    local G = Engine.GameObject
    local a, b = G.New('a'), G.New('b')
    assert(G.Find('a') == a and rawequal(G.Find('a'), a) and a ~= b)
    assert(a:GetTransform():GetGameObject() == a)
    -- Returned through a base type, the object still has its own class's methods.
    assert(G.FindAsObject('b') == b and G.FindAsObject('b'):GetTransform() == b:GetTransform())
    a.name = 'renamed'
    assert(G.Find('renamed') == a and Engine.Object.Describe(a) == 'renamed' and tostring(a) == 'renamed (Engine.GameObject)')
    local spinner = a:AddSpinner()
    assert(spinner:GetGameObject() == a and spinner:IsNull() == false)
    assert(getmetatable(spinner).__name == 'Engine.Component')
  )",
          "=test");
}

TEST_F(EngineObjectTest, DestroyedObjectsAreNullAndRefuseMethods) {
  Engine::GameObject* child = Engine::GameObject::Create("child");
  lua.SetGlobal("child", child);
  // Parenting the child under t makes it part of the doomed hierarchy, which is why child:IsNull()
  // is expected below although only go is destroyed.
  lua.Run(
      "go = Engine.GameObject.New('doomed') t = go:GetTransform() child:GetTransform():SetParent(t, true)",
      "=test");
  EXPECT_EQ(child->GetTransform()->GetParent(), lua.GetGlobal<Engine::Transform*>("t"));
  lua.Run("Engine.Object.Destroy(go) assert(not go:IsNull())", "=test");  // deferred to the end of the frame
  // Stands in for the end of a frame; until it runs, go still counts as alive.
  Engine::ObjectLifetime::ProcessPendingDestroys();

  EXPECT_TRUE(lua.Run<bool>("return go:IsNull() and t:IsNull() and child:IsNull()", "=test"));
  // The global go still holds its userdata, so the call gets as far as the binding, which names
  // the member and the class. The wording follows the access: calling, reading or writing.
  EXPECT_EQ(ErrorOf(lua, "go:GetTransform()"),
            "test:1: calling 'GetTransform' on a destroyed Engine.GameObject");
  EXPECT_EQ(ErrorOf(lua, "return t.childCount"),
            "test:1: reading 'childCount' of a destroyed Engine.Transform");
  EXPECT_EQ(ErrorOf(lua, "go.name = 'x'"), "test:1: writing 'name' of a destroyed Engine.GameObject");
  // Passed as an argument a destroyed object is null; shown, it is "null".
  EXPECT_TRUE(
      lua.Run<bool>("return Engine.Object.Describe(go) == 'null' and tostring(go) == 'null'", "=test"));
  EXPECT_EQ(lua.GetGlobal<Engine::GameObject*>("go"), nullptr);
  // IsNull must accept destroyed objects but still checks its self. Taken off go and called with a
  // plain table, it asks for Engine.Object, not for the class it was fetched from.
  EXPECT_EQ(ErrorOf(lua, "local isNull = go.IsNull; isNull({})"),
            "test:1: calling 'IsNull' on bad self (Engine.Object expected, got table)");
}

TEST_F(EngineObjectTest, AnEngineObjectsEventLivesAsLongAsTheObject) {
  // The global onClick keeps the event value apart from clicker, so it can be used after the
  // object is gone.
  lua.Run(R"(
    clicker = Engine.GameObject.New('button'):AddClicker()
    clicks = 0
    onClick = clicker.onClick
    onClick:AddListener(function(n) clicks = clicks + n end)
  )",
          "=test");
  auto* clicker = lua.GetGlobal<Clicker*>("clicker");
  // Raised from C++, the event reaches the Lua listener and takes clicks from 0 to 2.
  clicker->onClick.Invoke(2);
  EXPECT_EQ(lua.GetGlobal<int>("clicks"), 2);
  Engine::Object::DestroyImmediate(clicker->GetGameObject());
  EXPECT_EQ(ErrorOf(lua, "onClick:Invoke(1)"), "test:1: the object of this event has been destroyed");
}

TEST_F(EngineObjectTest, AnObjectInAReusedSlotIsAnotherObject) {
  // The global old keeps its userdata while the next object is created. If identity rested on the
  // storage slot alone, a reused slot would make old equal to new and bring it back to life.
  lua.Run("old = Engine.GameObject.New('old')", "=test");
  Engine::Object::DestroyImmediate(lua.GetGlobal<Engine::GameObject*>("old"));
  lua.Run("new = Engine.GameObject.New('new')", "=test");
  EXPECT_TRUE(lua.Run<bool>("return old ~= new and old:IsNull() and not new:IsNull() and new.name == 'new'",
                            "=test"));
}

TEST_F(EngineObjectTest, HandlesCrossBothWays) {
  Engine::GameObject* object = Engine::GameObject::Create("held");
  lua.SetGlobal("held", Engine::Handle<Engine::GameObject>(object));
  EXPECT_TRUE(lua.Run<bool>("return held == Engine.GameObject.Find('held')", "=test"));
  // Read back through the base type, the handle must still lead to the same object.
  const auto handle = lua.GetGlobal<Engine::Handle<Engine::Object>>("held");
  EXPECT_EQ(handle.Get(), object);
  Engine::Object::DestroyImmediate(object);
  // The global still holds the userdata, yet the handle read from it now tests false.
  EXPECT_FALSE(lua.GetGlobal<Engine::Handle<Engine::Object>>("held"));
}

}  // namespace
