#pragma once
// A tween of text: the end text is written in from its first character on, and the characters not yet
// written show the start text's (ScrambleMode::None) or random ones from the mode's set. With rich text,
// markup tags of the end text ("<b>", "</color>") appear whole, as soon as the writing reaches them, and
// take no time. Characters are code points of UTF-8. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/tween/Tween.h"
#include "engine/ui/Text.h"

namespace Engine::Tweening {

enum class ScrambleMode { None, All, Uppercase, Lowercase, Numerals, Custom };

class TextTweener final : public Tween {
 public:
  using Getter = std::function<std::string()>;
  using Setter = std::function<void(const std::string&)>;

  TextTweener(Getter getter, Setter setter, std::string endValue, float duration, bool richText = true,
              ScrambleMode scramble = ScrambleMode::None, const std::string& scrambleChars = {});
  TweenType Type() const override { return TweenType::Tweener; }

 protected:
  bool Startup() override;
  void Render(int fromLoop, float fromPosition, int toLoop, float toPosition, bool callbacks) override;
  void ReleaseValues() override;

 private:
  Getter m_getter;
  Setter m_setter;
  std::string m_endText;
  bool m_richText;
  ScrambleMode m_scramble;
  std::vector<std::string> m_scrambleChars;
  std::vector<std::string> m_start;  // code points
  std::vector<std::string> m_end;    // code points, or whole tags
  std::vector<bool> m_isTag;
  int m_visible = 0;  // characters of the end text that take time
  std::uint32_t m_seed = 1;
};

// The text of a UI text, as a tween with the text as target.
std::shared_ptr<TextTweener> TweenText(UI::Text* text, std::string endValue, float duration,
                                       bool richText = true, ScrambleMode scramble = ScrambleMode::None,
                                       const std::string& scrambleChars = {});

}  // namespace Engine::Tweening
