#pragma once
// What an input field draws over its text component's place: the caret (a bar caretWidth wide at the caret,
// the height of its line) or, while a range is selected, the selection highlight behind the selected
// characters. The field makes it as a sibling just before the text component (drawn under the text),
// keeps its rectangle equal to the text's and hands it the caret, the selection and whether the caret is
// in its visible blink phase. Positions come from the text's generator, so it regenerates whenever the
// text does. Takes no pointer events. Main thread only.
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace Engine::UI {

class InputCaret final : public Graphic {
 public:
  const char* TypeName() const override { return "InputCaret"; }

  struct State {
    int caretUnit = 0;   // in UTF-16 units of the shown text
    int anchorUnit = 0;  // the selection's other end; equal to caretUnit when nothing is selected
    bool caretVisible = false;
    float caretWidth = 1.0f;
    Color caretColor;
    Color selectionColor;
    bool operator==(const State&) const = default;
  };
  void SetText(Text* text);
  // Marks the mesh dirty when the state changed.
  void SetState(const State& state);
  const State& state() const { return m_state; }

 protected:
  void OnPopulateMesh(UIMesh& mesh) override;
  bool NeedsRegeneration() const override;

 private:
  friend class Object;
  InputCaret() { raycastTarget = false; }

  Handle<Text> m_text;
  State m_state;
  std::uint64_t m_textVersion = 0;
};

}  // namespace Engine::UI
