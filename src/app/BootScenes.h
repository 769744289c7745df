#pragma once
// The built-in boot scenes: "direct" holds only the entry component GameMain, so the logic systems
// register at once (and nothing opens the bundles); "update" adds an active "ResDownloadUI" panel, so the
// hot update registers them after its version check and downloads; "local" is "update" with resource
// updates off (AppConst::IsResUpdate): the shipped and earlier downloaded bundles, no update server.
#include <string>
#include <vector>

namespace HarlHost {

void RegisterBootScenes();
std::vector<std::string> BootSceneNames();

}  // namespace HarlHost
