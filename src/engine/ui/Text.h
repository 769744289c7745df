#pragma once
// A text label: the string a UI element shows. Rendering, fonts and layout come with the real widgets; the
// text itself is what the host and the scripts set and read. Main thread only.
#include <string>
#include <utility>

#include "engine/Component.h"

namespace Engine::UI {

class Text : public Behaviour {
 public:
  const char* TypeName() const override { return "Text"; }

  const std::string& GetText() const { return m_text; }
  void SetText(std::string text) { m_text = std::move(text); }

 private:
  std::string m_text;
};

}  // namespace Engine::UI
