/*
 * Keeps an editable text with a caret and a selection, and mirrors it into a text component and a
 * caret graphic. The state is m_text in code points, with m_caret and m_anchor as positions
 * between characters; the selection is the range between them, in either order. Selecting or
 * clicking the field focuses it, after which OnUpdateSelected turns each frame's keys into edits
 * and moves. Edits reach the text component through ShowText, and OnLateUpdate converts the
 * positions to UTF-16 units for the InputCaret. DeactivateInputField is the one place that ends
 * the focus and raises onEndEdit.
 */
#include "engine/ui/InputField.h"

#include <algorithm>
#include <iterator>

#include <cmath>

#include <utf8.h>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/InputCaret.h"

namespace Engine::UI {

namespace {

std::u32string ToUtf32(std::string_view utf8) {
  std::string valid;
  // The conversion below throws on malformed UTF-8, so bad sequences are replaced first.
  utf8::replace_invalid(utf8.begin(), utf8.end(), std::back_inserter(valid));
  std::u32string out;
  utf8::utf8to32(valid.begin(), valid.end(), std::back_inserter(out));
  return out;
}

std::string ToUtf8(std::u32string_view text) {
  std::string out;
  utf8::utf32to8(text.begin(), text.end(), std::back_inserter(out));
  return out;
}

bool IsDigit(char32_t c) {
  return c >= U'0' && c <= U'9';
}
bool IsAsciiLetter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

}  // namespace

std::string InputField::text() const {
  return ToUtf8(m_text);
}

// `at` is the position where `c` would go in `text`, which doesn't contain it yet. Both callers
// ask one character at a time, so each answer takes the characters accepted before into account.
bool InputField::Accepts(char32_t c, const std::u32string& text, int at) const {
  // Control characters, tab included, are refused; a newline passes this test only in
  // MultiLineNewline and must still suit the content type.
  if (c < 0x20 && !(c == U'\n' && lineType == LineType::MultiLineNewline)) return false;
  if (c == 0x7f) return false;
  switch (contentType) {
    case ContentType::Standard:
    case ContentType::Autocorrected:
    case ContentType::Password:
      return true;
    case ContentType::IntegerNumber:
      return IsDigit(c) || (c == U'-' && at == 0 && text.find(U'-') == std::u32string::npos);
    case ContentType::DecimalNumber:
      return IsDigit(c) || (c == U'-' && at == 0 && text.find(U'-') == std::u32string::npos) ||
             (c == U'.' && text.find(U'.') == std::u32string::npos);
    case ContentType::Alphanumeric:
      return IsDigit(c) || IsAsciiLetter(c);
    case ContentType::Name:
      // A space needs a character other than a space just before it, so it can't come first; ASCII
      // digits are refused.
      return c == U' ' ? at > 0 && text[static_cast<std::size_t>(at) - 1] != U' ' : !IsDigit(c) && c > U' ';
    case ContentType::EmailAddress:
      return IsDigit(c) || IsAsciiLetter(c) ||
             std::u32string_view(U"!#$%&'*+-/=?^_`{|}~@.").find(c) != std::u32string_view::npos;
    case ContentType::Pin:
      return IsDigit(c);
  }
  return false;
}

void InputField::SetText(const std::string& value) {
  const std::u32string before = m_text;
  SetTextWithoutNotify(value);
  // The comparison is made after filtering: an IntegerNumber field holding "12" that is given
  // "1a2" ends up with "12" again and raises no event.
  if (m_text != before) onValueChanged.Invoke(text());
}

void InputField::SetTextWithoutNotify(const std::string& value) {
  std::u32string filtered;
  for (char32_t c : ToUtf32(value)) {
    // The limit counts accepted characters only: with a limit of 3, an IntegerNumber field turns
    // "1a23" into "123".
    if (characterLimit > 0 && static_cast<int>(filtered.size()) >= characterLimit) break;
    if (Accepts(c, filtered, static_cast<int>(filtered.size()))) filtered.push_back(c);
  }
  m_text = std::move(filtered);
  // Both positions must stay within the text, since erasing and inserting index with them
  // directly.
  m_caret = std::min(m_caret, static_cast<int>(m_text.size()));
  m_anchor = std::min(m_anchor, static_cast<int>(m_text.size()));
  ShowText();
}

void InputField::SetCaretPosition(int position) {
  m_caret = m_anchor = std::clamp(position, 0, static_cast<int>(m_text.size()));
  RestartBlink();
}

void InputField::RestartBlink() {
  // Starting the phase at zero puts the caret at the beginning of its visible half, so it shows at
  // once.
  m_blinkStart = Time::unscaledTime();
}

void InputField::ShowText() {
  if (Text* shown = textComponent.Get()) {
    const bool hidden = contentType == ContentType::Password || contentType == ContentType::Pin;
    // One asterisk per character keeps shown positions equal to text positions, which UnitIndex
    // relies on.
    shown->SetText(hidden ? ToUtf8(std::u32string(m_text.size(), asteriskChar)) : ToUtf8(m_text));
  }
  if (Graphic* hint = placeholder.Get()) hint->SetEnabled(m_text.empty());
}

void InputField::ActivateInputField() {
  // A click on a focused field must not start over: that would move the caret to the end and
  // overwrite the text Escape restores.
  if (m_focused || !IsInteractable()) return;
  m_focused = true;
  m_textAtFocus = m_text;
  m_caret = m_anchor = static_cast<int>(m_text.size());
  RestartBlink();
}

void InputField::DeactivateInputField() {
  if (!m_focused) return;
  // Cleared before the event, so a listener that calls this method again doesn't raise onEndEdit
  // twice.
  m_focused = false;
  m_anchor = m_caret;
  onEndEdit.Invoke(text());
}

void InputField::OnSelect(EventSystems::BaseEventData& eventData) {
  Selectable::OnSelect(eventData);
  ActivateInputField();
}

void InputField::OnDeselect(EventSystems::BaseEventData& eventData) {
  DeactivateInputField();
  Selectable::OnDeselect(eventData);
}

void InputField::OnPointerClick(EventSystems::PointerEventData& eventData) {
  // Return and Escape end the edit without deselecting the field here, so a click can focus it
  // again.
  if (eventData.button == EventSystems::PointerEventData::InputButton::Left) ActivateInputField();
}

void InputField::OnEnable() {
  Selectable::OnEnable();
  ShowText();
}

// Removes the range between anchor and caret whichever comes first, and leaves both at its start.
// An empty range removes nothing.
void InputField::EraseSelection() {
  const int from = std::min(m_anchor, m_caret);
  const int to = std::max(m_anchor, m_caret);
  m_text.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
  m_caret = m_anchor = from;
}

void InputField::Insert(std::u32string_view typed) {
  for (char32_t c : typed) {
    // Return may arrive as a carriage return; as a newline it is judged by the line type in
    // Accepts.
    if (c == U'\r') c = U'\n';
    if (c == U'\b' || c == 0x7f) continue;  // erasing comes from the keys
    // The selection goes before the limit is checked, so a full field can still be typed over:
    // with a limit of 3 and "b" selected in "abc", typing "X" gives "aXc".
    if (m_anchor != m_caret) EraseSelection();
    if (characterLimit > 0 && static_cast<int>(m_text.size()) >= characterLimit) break;
    if (!Accepts(c, m_text, m_caret)) continue;
    m_text.insert(m_text.begin() + m_caret, c);
    // Nothing is selected by now, so advancing the anchor and copying it moves both past the new
    // character.
    m_caret = ++m_anchor;
  }
}

void InputField::Changed(bool notify) {
  // The text component is updated first, so listeners find it already showing the new text.
  ShowText();
  if (notify) onValueChanged.Invoke(text());
}

void InputField::OnUpdateSelected(EventSystems::BaseEventData& eventData) {
  if (!m_focused) return;
  eventData.Use();  // the keys are the field's, not navigation
  const std::u32string before = m_text;
  const int caretBefore = m_caret;
  const int anchorBefore = m_anchor;
  const bool shift = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
  const bool control = Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl);
  const auto moveTo = [&](int position) {
    m_caret = std::clamp(position, 0, static_cast<int>(m_text.size()));
    // With Shift the anchor stays behind, which makes or extends the selection.
    if (!shift) m_anchor = m_caret;
  };
  if (Input::GetKeyDown(KeyCode::Escape)) {
    // The old text is put back before the edit ends, so onEndEdit receives the restored text.
    m_text = m_textAtFocus;
    Changed(m_text != before);
    DeactivateInputField();
    return;
  }
  if (Input::GetKeyDown(KeyCode::Return) && lineType != LineType::MultiLineNewline) {
    DeactivateInputField();
    return;
  }
  if (!readOnly) {
    if (Input::GetKeyDown(KeyCode::Backspace)) {
      // With nothing selected, the anchor steps over one character to make a range to erase: in
      // "abc" with the caret at 2 it goes to 1, and "b" is removed. At position 0 the range stays
      // empty.
      if (m_anchor == m_caret && m_caret > 0) --m_anchor;
      EraseSelection();
    }
    if (Input::GetKeyDown(KeyCode::Delete)) {
      if (m_anchor == m_caret && m_caret < static_cast<int>(m_text.size())) ++m_anchor;
      EraseSelection();
    }
    // Characters are ignored while Control is held, so a shortcut such as Ctrl+A doesn't type over
    // the selection.
    if (!Input::inputString().empty() && !control) Insert(ToUtf32(Input::inputString()));
  }
  if (control && Input::GetKeyDown(KeyCode::A)) {
    m_anchor = 0;
    m_caret = static_cast<int>(m_text.size());
  }
  // Without Shift, an arrow first collapses a selection to its end on that side: for 2 to 5, Left
  // goes to 2 and Right to 5.
  if (Input::GetKeyDown(KeyCode::LeftArrow))
    moveTo(m_anchor != m_caret && !shift ? std::min(m_anchor, m_caret) : m_caret - 1);
  if (Input::GetKeyDown(KeyCode::RightArrow))
    moveTo(m_anchor != m_caret && !shift ? std::max(m_anchor, m_caret) : m_caret + 1);
  if (Input::GetKeyDown(KeyCode::Home)) moveTo(0);
  if (Input::GetKeyDown(KeyCode::End)) moveTo(static_cast<int>(m_text.size()));
  if (m_caret != caretBefore || m_anchor != anchorBefore || m_text != before) RestartBlink();
  // All edits of one frame are reported together, and only if the text differs from how the frame
  // began.
  if (m_text != before) Changed(true);
}

int InputField::UnitIndex(int characters) const {
  // The shown text is one asterisk per character for hidden content; otherwise characters beyond the
  // basic plane take two UTF-16 units.
  if (contentType == ContentType::Password || contentType == ContentType::Pin) return characters;
  // For "a", a character above U+FFFF and "b", position 2 becomes unit 3 (1 + 2).
  int units = 0;
  for (int i = 0; i < characters && i < static_cast<int>(m_text.size()); ++i)
    units += m_text[static_cast<std::size_t>(i)] > 0xffff ? 2 : 1;
  return units;
}

void InputField::PlaceCaretGraphic(Text& text) {
  // The graphic is made on first need and reused through its handle afterwards.
  InputCaret* graphic = m_caretGraphic.Get();
  if (graphic == nullptr) {
    GameObject* object = GameObject::Create(GetGameObject()->GetName() + " Input Caret");
    object->SetLayer(text.GetGameObject()->GetLayer());
    auto* rect = object->AddComponent<RectTransform>();
    rect->SetParent(text.GetTransform()->GetParent(), false);
    rect->SetSiblingIndex(text.GetTransform()->GetSiblingIndex());  // just before the text: drawn under it
    graphic = object->AddComponent<InputCaret>();
    m_caretGraphic = Handle<InputCaret>(graphic);
  }
  graphic->SetText(&text);
  // The same rectangle as the text's, so the text's layout positions are the caret's own.
  auto* own = dynamic_cast<RectTransform*>(graphic->GetTransform());
  const auto* shown = dynamic_cast<const RectTransform*>(text.GetTransform());
  if (own == nullptr || shown == nullptr) return;
  // This runs on every late update, so values are compared first and setters are called only for
  // real differences.
  if (own->anchorMin() != shown->anchorMin()) own->SetAnchorMin(shown->anchorMin());
  if (own->anchorMax() != shown->anchorMax()) own->SetAnchorMax(shown->anchorMax());
  if (own->pivot() != shown->pivot()) own->SetPivot(shown->pivot());
  if (own->sizeDelta() != shown->sizeDelta()) own->SetSizeDelta(shown->sizeDelta());
  if (own->anchoredPosition() != shown->anchoredPosition())
    own->SetAnchoredPosition(shown->anchoredPosition());
  own->localRotation = shown->localRotation;
  own->localScale = shown->localScale;
}

InputCaret* InputField::caret() const {
  return m_caretGraphic.Get();
}

void InputField::OnLateUpdate() {
  Text* text = textComponent.Get();
  if (text == nullptr) return;
  PlaceCaretGraphic(*text);
  InputCaret::State state;
  // Without focus both ends are 0 and the caret is hidden, so the graphic draws neither bar nor
  // highlight.
  state.caretUnit = UnitIndex(m_focused ? m_caret : 0);
  state.anchorUnit = m_focused ? UnitIndex(m_anchor) : state.caretUnit;
  const double period = caretBlinkRate > 0.0f ? 1.0 / caretBlinkRate : 0.0;
  const double phase = Time::unscaledTime() - m_blinkStart;
  // A rate of 0.85 gives a period of about 1.18 seconds, with the caret shown for the first half.
  // A period of 0 is tested first, because fmod by zero gives no usable phase.
  state.caretVisible = m_focused && (period == 0.0 || std::fmod(phase, period) < period / 2);
  state.caretWidth = static_cast<float>(caretWidth);
  state.caretColor = caretColor;
  state.selectionColor = selectionColor;
  m_caretGraphic->SetState(state);
}

void InputField::OnDisable() {
  // The caret is a separate object beside the text, so it is blanked here rather than left showing
  // its last state.
  if (InputCaret* graphic = m_caretGraphic.Get()) graphic->SetState({});
  Selectable::OnDisable();
}

void InputField::OnDestroy() {
  // The caret object hangs under the text's parent, not under this field, so it is destroyed
  // explicitly.
  if (InputCaret* graphic = m_caretGraphic.Get()) Object::Destroy(graphic->GetGameObject());
}

}  // namespace Engine::UI
