/*
 * Tweens a string by rebuilding it on each render from three pieces: the written part of the end
 * text, then what is left of the start text or scrambled characters. Startup reads the start text
 * and splits both texts into units, so Render only has to count units and join them. TweenText
 * binds this to a UI text through a handle, so the tween may outlive the text.
 */
#include "engine/tween/TextTween.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/Errors.h"
#include "engine/tween/Tweens.h"

namespace Engine::Tweening {

namespace {

// The lead byte gives the length of each code point. A stray continuation byte counts as one unit,
// and substr shortens a sequence cut off at the end of the string.
std::vector<std::string> CodePoints(const std::string& text) {
  std::vector<std::string> points;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    points.push_back(text.substr(i, length));
    i += length;
  }
  return points;
}

const char* SetOf(ScrambleMode mode) {
  switch (mode) {
    case ScrambleMode::Uppercase:
      return "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    case ScrambleMode::Lowercase:
      return "abcdefghijklmnopqrstuvwxyz";
    case ScrambleMode::Numerals:
      return "0123456789";
    default:
      return "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  }
}

}  // namespace

TextTweener::TextTweener(Getter getter, Setter setter, std::string endValue, float duration, bool richText,
                         ScrambleMode scramble, const std::string& scrambleChars)
    : m_getter(std::move(getter)),
      m_setter(std::move(setter)),
      m_endText(std::move(endValue)),
      m_richText(richText),
      m_scramble(scramble) {
  m_duration = std::max(0.0f, duration);
  // Splitting the set into code points keeps multi-byte custom characters whole when one is
  // picked. Custom with an empty set falls back to the letters and digits of SetOf's default case.
  m_scrambleChars =
      CodePoints(scramble == ScrambleMode::Custom && !scrambleChars.empty() ? scrambleChars
                                                                            : std::string(SetOf(scramble)));
}

bool TextTweener::Startup() {
  if (!m_getter || !m_setter) return false;
  m_start = CodePoints(m_getter());
  m_end.clear();
  m_isTag.clear();
  m_visible = 0;
  const std::vector<std::string> points = CodePoints(m_endText);
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (m_richText && points[i] == "<") {
      // A "<" with no ">" after it falls through and is treated as an ordinary visible character.
      std::size_t close = i;
      while (close < points.size() && points[close] != ">") ++close;
      if (close < points.size()) {
        std::string tag;
        for (std::size_t j = i; j <= close; ++j) tag += points[j];
        m_end.push_back(std::move(tag));
        m_isTag.push_back(true);
        i = close;
        continue;
      }
    }
    m_end.push_back(points[i]);
    m_isTag.push_back(false);
    ++m_visible;
  }
  return true;
}

void TextTweener::Render(int, float, int toLoop, float toPosition, bool) {
  if (!m_setter) return;
  // A zero duration has no fraction to evaluate, so completion decides; MoveTo updates that state
  // before it calls Render.
  const float amount = m_duration > 0.0f ? Evaluate(m_ease, LocalPosition(toLoop, toPosition), m_duration)
                                         : (IsComplete() ? 1.0f : 0.0f);
  const int written = static_cast<int>(std::lround(std::clamp(amount, 0.0f, 1.0f) * m_visible));
  std::string text;
  int shown = 0;
  std::size_t next = 0;
  // The loop stops at the first untagged unit beyond the count, so tags next to the last written
  // character are included: "<b>Hi</b>" gives "<b>H" for 1 written and the whole string for 2.
  for (; next < m_end.size(); ++next) {
    if (!m_isTag[next] && shown == written) break;
    text += m_end[next];
    if (!m_isTag[next]) ++shown;
  }
  const int rest = m_visible - written;
  if (m_scramble == ScrambleMode::None) {
    // The start text's characters after the written ones, as many as make the length move from the start
    // text's to the end text's.
    const float from = static_cast<float>(m_start.size());
    // From 10 start characters to 4 visible ones, halfway gives a length of 7: 2 written
    // characters, then start characters 2 to 6.
    const auto length =
        static_cast<std::size_t>(std::lround(from + (static_cast<float>(m_visible) - from) * amount));
    for (std::size_t i = static_cast<std::size_t>(written); i < std::min(length, m_start.size()); ++i)
      text += m_start[i];
  } else if (!m_scrambleChars.empty()) {
    // The seed grows with each render, so the scramble changes from one to the next. The pick
    // below drops the low bits of the state, which repeat quickly in this kind of generator.
    std::uint32_t state = m_seed++ * 2654435761u;
    for (int i = 0; i < rest; ++i) {
      state = state * 1664525u + 1013904223u;
      text += m_scrambleChars[(state >> 8) % m_scrambleChars.size()];
    }
  }
  m_setter(text);
}

// Dropping both functions frees whatever they captured; the setter check in Render covers the time
// after this.
void TextTweener::ReleaseValues() {
  m_getter = nullptr;
  m_setter = nullptr;
}

std::shared_ptr<TextTweener> TweenText(UI::Text* text, std::string endValue, float duration, bool richText,
                                       ScrambleMode scramble, const std::string& scrambleChars) {
  if (text == nullptr) throw ArgumentError("a text tween needs a text");
  Handle<UI::Text> handle(text);
  auto tween = std::make_shared<TextTweener>(
      [handle] {
        UI::Text* t = handle.Get();
        return t != nullptr ? t->GetText() : std::string();
      },
      [handle](const std::string& value) {
        if (UI::Text* t = handle.Get()) t->SetText(value);
      },
      std::move(endValue), duration, richText, scramble, scrambleChars);
  tween->SetTarget(text);
  Tweens::Add(tween);
  return tween;
}

}  // namespace Engine::Tweening
