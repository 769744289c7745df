#pragma once
// A boot scene from a file: a bundle (as `harlpack bundles build` writes them) that holds one scene. Its
// stored objects name their components by type; the host's entry component is known as "GameMain".
#include <optional>
#include <string>

namespace HarlHost {

// Opens the bundle and returns the name of its first scene, ready for SceneManager::LoadScene; nothing (after
// an error line) when the file is not a bundle or holds no scene. The bundle stays open for the whole run.
std::optional<std::string> OpenBootSceneFile(const std::string& path);

}  // namespace HarlHost
