#include "engine/ui/InputCaret.h"

#include <algorithm>

namespace Engine::UI {

namespace {

// The line a unit is on: the last whose first unit is not after it.
const UILineInfo* LineOf(const std::vector<UILineInfo>& lines, int unit) {
  const UILineInfo* found = lines.empty() ? nullptr : &lines.front();
  for (const UILineInfo& line : lines) {
    if (line.startCharIdx <= unit) found = &line;
  }
  return found;
}

}  // namespace

void InputCaret::SetText(Text* text) {
  if (m_text.Get() == text) return;
  m_text = Handle<Text>(text);
  SetVerticesDirty();
}

void InputCaret::SetState(const State& state) {
  if (state == m_state) return;
  m_state = state;
  SetVerticesDirty();
}

bool InputCaret::NeedsRegeneration() const {
  const Text* text = m_text.Get();
  return text != nullptr && (text->IsVerticesDirty() || text->MeshVersion() != m_textVersion);
}

void InputCaret::OnPopulateMesh(UIMesh& mesh) {
  Text* text = m_text.Get();
  if (text == nullptr) return;
  // The caret is batched before the text: bring the text's layout up to this frame first.
  text->UpdateMesh();
  m_textVersion = text->MeshVersion();
  const TextGenerator& generator = text->cachedTextGenerator();
  const std::vector<UICharInfo>& characters = generator.characters();
  const std::vector<UILineInfo>& lines = generator.lines();
  if (characters.empty() || lines.empty()) return;
  const int last = static_cast<int>(characters.size()) - 1;
  const int caret = std::clamp(m_state.caretUnit, 0, last);
  const int anchor = std::clamp(m_state.anchorUnit, 0, last);

  if (caret == anchor) {
    if (!m_state.caretVisible) return;
    const UILineInfo& line = *LineOf(lines, caret);
    // An empty text's line has no height of its own: the font's line at the text's size.
    const float height =
        line.height > 0.0f
            ? line.height
            : (text->font() ? *text->font() : *FontFace::Default()).LineHeight(text->fontSize());
    const glm::vec2 at = characters[static_cast<std::size_t>(caret)].cursorPos;
    mesh.AddRect({at.x, line.topY - height}, {at.x + m_state.caretWidth, line.topY},
                 PackColor(m_state.caretColor));
    return;
  }
  // One rectangle per line of the selected range.
  const std::uint32_t color = PackColor(m_state.selectionColor);
  const int from = std::min(caret, anchor);
  const int to = std::max(caret, anchor);
  const UILineInfo* spanLine = nullptr;
  float spanStart = 0.0f;
  float spanEnd = 0.0f;
  const auto flush = [&] {
    if (spanLine != nullptr && spanEnd > spanStart)
      mesh.AddRect({spanStart, spanLine->topY - spanLine->height}, {spanEnd, spanLine->topY}, color);
  };
  for (int i = from; i < to; ++i) {
    const UICharInfo& c = characters[static_cast<std::size_t>(i)];
    const UILineInfo* line = LineOf(lines, i);
    if (line != spanLine) {
      flush();
      spanLine = line;
      spanStart = c.cursorPos.x;
    }
    spanEnd = c.cursorPos.x + c.charWidth;
  }
  flush();
}

}  // namespace Engine::UI
