/*
 * Joins the visible texts and the progress of the boot panel into one line late in each frame, and
 * logs it when it differs from the previous one, so an unchanged panel adds nothing to the
 * console.
 */
#include "app/PanelEcho.h"

#include <cmath>

#include "engine/Console.h"
#include "engine/GameObject.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace HarlHost {

namespace {

// The text at `path` below the panel's root, when it is visible and not empty.
std::string VisibleText(Engine::Transform* root, const char* path) {
  Engine::Transform* node = root->Find(path);
  // A node below an inactive parent counts as hidden too.
  if (node == nullptr || !node->GetGameObject()->ActiveInHierarchy()) return {};
  auto* text = node->GetGameObject()->GetComponent<Engine::UI::Text>();
  return text ? text->GetText() : std::string();
}

}  // namespace

void PanelEcho::OnLateUpdate() {
  Engine::Transform* root = GetTransform();
  std::string line;
  for (const char* path : {"Panel/TextVersion", "Panel/DownLoad/LoadText/Text", "Panel/MsgTip/Content"}) {
    const std::string text = VisibleText(root, path);
    if (text.empty()) continue;
    if (!line.empty()) line += " | ";
    line += text;
  }
  if (Engine::Transform* bar = root->Find("Panel/DownLoad/ProgressBar");
      bar != nullptr && bar->GetGameObject()->ActiveInHierarchy()) {
    if (auto* slider = bar->GetGameObject()->GetComponent<Engine::UI::Slider>();
        slider && slider->GetValue() > 0) {
      // Rounded to whole percent, so 0.426 shows as 43% and tiny steps of the bar add no lines.
      line += (line.empty() ? "" : " | ") +
              std::to_string(static_cast<int>(std::lround(slider->GetValue() * 100))) + "%";
    }
  }
  if (line == m_shown) return;
  // An empty line is remembered though not logged, so the same text is logged again when the panel
  // reappears.
  m_shown = line;
  if (!line.empty()) Engine::Console::Log("[panel] " + line);
}

}  // namespace HarlHost
