// The prompt dialog: shown with its content, the buttons' handlers replaced each time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Errors.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "support/CoreFixture.h"
#include "update/MsgTip.h"

namespace {

// Builds a hidden dialog with a text and two buttons, passes it to HarlGame::MsgTip and clicks the
// buttons as a user would. Handlers made by Record append their label to `pressed`, so its
// contents show which handlers ran and in what order.
class MsgTipTest : public TestSupport::CoreTest {
 protected:
  MsgTipTest() {
    dialog->SetActive(false);
    content = Child("Content")->AddComponent<Engine::UI::Text>();
    ok = Child("BtnOK")->AddComponent<Engine::UI::Button>();
    cancel = Child("BtnCancel")->AddComponent<Engine::UI::Button>();
  }

  Engine::GameObject* Child(const char* name) {
    Engine::GameObject* child = Engine::GameObject::Create(name);
    child->GetTransform()->SetParent(dialog->GetTransform(), false);
    return child;
  }

  std::function<void()> Record(std::string what) {
    // The label is captured by value because the handler runs long after Record has returned.
    return [this, what] { pressed.push_back(what); };
  }

  Engine::GameObject* dialog = Engine::GameObject::Create("MsgTip");
  Engine::UI::Text* content = nullptr;
  Engine::UI::Button* ok = nullptr;
  Engine::UI::Button* cancel = nullptr;
  std::vector<std::string> pressed;
};

TEST_F(MsgTipTest, ShowsTheContentAndReplacesEveryHandlerOfBothButtons) {
  // Were this listener kept, "installed before" would turn up in `pressed` after the click on OK.
  ok->onClick.AddListener(
      Engine::Delegate<void()>::Unique([this] { pressed.push_back("installed before"); }));
  EXPECT_FALSE(ok->Click());  // a hidden dialog's buttons take no press

  HarlGame::MsgTip(*dialog, "first question", Record("ok 1"), Record("cancel 1"));
  HarlGame::MsgTip(*dialog, "second question", Record("ok 2"), Record("cancel 2"));
  EXPECT_TRUE(dialog->ActiveSelf());
  EXPECT_EQ(content->GetText(), "second question");
  EXPECT_TRUE(ok->Click());
  EXPECT_TRUE(cancel->Click());
  EXPECT_EQ(pressed, (std::vector<std::string>{"ok 2", "cancel 2"}));
  EXPECT_TRUE(dialog->ActiveSelf());  // the dialog never hides itself
}

TEST_F(MsgTipTest, AHandlerMayAskTheNextQuestion) {
  // The OK handler replaces the handlers of the very button that is calling it, so the click must
  // survive losing its own listener. The second click then runs only "ok 2".
  HarlGame::MsgTip(
      *dialog, "first", [this] { HarlGame::MsgTip(*dialog, "second", Record("ok 2"), Record("cancel 2")); },
      Record("cancel 1"));
  ASSERT_TRUE(ok->Click());
  EXPECT_EQ(content->GetText(), "second");
  ASSERT_TRUE(ok->Click());
  EXPECT_EQ(pressed, (std::vector<std::string>{"ok 2"}));
}

TEST_F(MsgTipTest, ADialogWithoutItsButtonsIsRefusedUnchanged) {
  Engine::Object::DestroyImmediate(cancel->GetGameObject());
  try {
    HarlGame::MsgTip(*dialog, "question", Record("ok"), Record("cancel"));
    FAIL() << "no error";
  } catch (const Engine::ArgumentError& e) {
    EXPECT_EQ(std::string(e.what()), "MsgTip: the dialog 'MsgTip' has no Button 'BtnCancel'");
  }
  // The buttons must be looked up before anything is changed, or a refused call would leave a
  // visible dialog or a new text behind.
  EXPECT_FALSE(dialog->ActiveSelf());
  EXPECT_EQ(content->GetText(), "");
}

}  // namespace
