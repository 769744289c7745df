#pragma once
// The built-in boot scenes: "direct" holds only the entry component GameMain, so the logic systems
// register at once; "update" adds an active "ResDownloadUI" panel, so the hot update registers them.
#include <string>
#include <vector>

namespace HarlHost {

void RegisterBootScenes();
std::vector<std::string> BootSceneNames();

}  // namespace HarlHost
