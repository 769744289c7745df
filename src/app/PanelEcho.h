#pragma once
// What a person would read on the boot panel, written to the console in a headless run: the status line,
// the version text, a prompt and the progress bar, each time one of them changes. Main thread only.
#include <string>

#include "engine/Component.h"

namespace HarlHost {

class PanelEcho : public Engine::Behaviour {
 public:
  const char* TypeName() const override { return "PanelEcho"; }
  void OnLateUpdate() override;

 private:
  std::string m_shown;
};

}  // namespace HarlHost
