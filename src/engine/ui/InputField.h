#pragma once
// An input field: while selected (pressed, or selected by code) it is focused and takes the keyboard — the
// text typed each frame (filtered by the content type and the character limit) replaces the selection at
// the caret; Backspace and Delete erase; Left, Right, Home and End move the caret (with Shift they extend
// the selection); Ctrl+A selects all; Return ends the edit of a single line, Escape ends it restoring the
// text it had when focused. Ending the edit (also by losing the selection) invokes onEndEdit with the text;
// every change invokes onValueChanged. The text component shows the text (asterisks for passwords), the
// placeholder shows while it is empty. Caret and selection are counted in characters (code points).
// While focused the field draws its caret, blinking caretBlinkRate times a second on the unscaled clock
// (shown at once after every edit or move), or the highlight of the selection, through an InputCaret it
// makes beside the text component. Main thread only.
#include <string>

#include "engine/Event.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace Engine::UI {

class InputCaret;

class InputField : public Selectable,
                   public EventSystems::IUpdateSelectedHandler,
                   public EventSystems::IPointerClickHandler {
 public:
  enum class ContentType {
    Standard = 0,
    Autocorrected = 1,
    IntegerNumber = 2,
    DecimalNumber = 3,
    Alphanumeric = 4,
    Name = 5,
    EmailAddress = 6,
    Password = 7,
    Pin = 8,
  };
  enum class LineType { SingleLine = 0, MultiLineSubmit = 1, MultiLineNewline = 2 };

  const char* TypeName() const override { return "InputField"; }

  std::string text() const;
  // Sets the text (filtered and cut to the limit) and shows it; onValueChanged when it changed.
  void SetText(const std::string& text);
  void SetTextWithoutNotify(const std::string& text);
  Handle<Text> textComponent;
  Handle<Graphic> placeholder;
  int characterLimit = 0;  // 0: none
  ContentType contentType = ContentType::Standard;
  LineType lineType = LineType::SingleLine;
  char32_t asteriskChar = U'*';
  bool readOnly = false;
  float caretBlinkRate = 0.85f;  // blinks a second; 0 keeps it on
  int caretWidth = 1;
  Color caretColor = Color::FromBytes(50, 50, 50);
  Color selectionColor = Color::FromBytes(168, 206, 255, 192);
  Event<std::string> onValueChanged;
  Event<std::string> onEndEdit;

  bool isFocused() const { return m_focused; }
  int caretPosition() const { return m_caret; }
  void SetCaretPosition(int position);
  int selectionAnchorPosition() const { return m_anchor; }
  int selectionFocusPosition() const { return m_caret; }
  void ActivateInputField();
  void DeactivateInputField();

  void OnSelect(EventSystems::BaseEventData& eventData) override;
  void OnDeselect(EventSystems::BaseEventData& eventData) override;
  void OnUpdateSelected(EventSystems::BaseEventData& eventData) override;
  void OnPointerClick(EventSystems::PointerEventData& eventData) override;
  void OnEnable() override;
  void OnLateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;
  // The graphic that draws the caret and the selection (null until the field has a text component).
  InputCaret* caret() const;

 private:
  bool Accepts(char32_t c, const std::u32string& text, int at) const;
  void Insert(std::u32string_view typed);
  void EraseSelection();
  void Changed(bool notify);
  void ShowText();
  void RestartBlink();
  void PlaceCaretGraphic(Text& text);
  int UnitIndex(int characters) const;

  std::u32string m_text;
  std::u32string m_textAtFocus;
  int m_caret = 0;
  int m_anchor = 0;
  bool m_focused = false;
  float m_blinkStart = 0.0f;
  Handle<InputCaret> m_caretGraphic;
};

}  // namespace Engine::UI
