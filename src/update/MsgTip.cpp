/*
 * Finds all three children before it touches the dialog, then shows it, fills it and rewires its
 * buttons. Since each call replaces the text and handlers of the call before, one dialog object
 * can serve any number of successive prompts.
 */
#include "update/MsgTip.h"

#include "engine/Delegate.h"
#include "engine/Errors.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace HarlGame {

namespace {

// A missing child and a child lacking the component T end in the same error; kind only words the
// message.
template <class T>
T& Child(Engine::GameObject& dialog, const char* name, const char* kind) {
  Engine::Transform* child = dialog.GetTransform()->Find(name);
  T* component = child != nullptr ? child->GetGameObject()->GetComponent<T>() : nullptr;
  if (component == nullptr) {
    throw Engine::ArgumentError("MsgTip: the dialog '" + dialog.GetName() + "' has no " + kind + " '" + name +
                                "'");
  }
  return *component;
}

// Without the clearing, a click would also run the previous prompt's handler.
void Replace(Engine::UI::Button& button, std::function<void()> handler) {
  button.onClick.RemoveAllListeners();
  button.onClick.AddListener(Engine::Delegate<void()>::Unique(std::move(handler)));
}

}  // namespace

void MsgTip(Engine::GameObject& dialog, const std::string& content, std::function<void()> okCb,
            std::function<void()> cancelCb) {
  auto& text = Child<Engine::UI::Text>(dialog, "Content", "Text");
  auto& ok = Child<Engine::UI::Button>(dialog, "BtnOK", "Button");
  auto& cancel = Child<Engine::UI::Button>(dialog, "BtnCancel", "Button");
  dialog.SetActive(true);
  text.SetText(content);
  Replace(ok, std::move(okCb));
  Replace(cancel, std::move(cancelCb));
}

}  // namespace HarlGame
