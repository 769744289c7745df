#pragma once
// Turns one source file of an asset folder into the asset the bundle stores, by its extension:
//   .bytes .txt .json .lua .xml .csv  text asset (the bytes unchanged)
//   .png                              texture; with a "<Name>.sprites" file beside it a sprite sheet, else
//                                     one sprite "<Name>" covering the image
//   .wav                              audio clip (PCM, 8 or 16 bits)
//   .shader                           shader (the source text)
//   .mat   .tree   .object   .scene   material, behaviour tree, object template, scene (JSON)
//   .ui                               UI template: an object template of UI elements (JSON)
//   .ttf   .otf                       font
// docs/formats.md describes the JSON forms. Every failure raises std::runtime_error naming the file.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/BundleFormat.h"

namespace HarlPack {

// Whether the builder takes files with this extension (".png", ...) as assets.
bool IsAssetExtension(const std::string& extension);

// The files besides itself that converting `file` reads (the scene a .navmesh names), so that a change to
// them rebuilds its bundle. An unreadable source has none: its conversion reports it.
std::vector<std::filesystem::path> ExtraInputs(const std::filesystem::path& file);

// `sprites` is the sidecar of a .png, when there is one.
Engine::BundleFormat::AssetSource ConvertSource(const std::filesystem::path& file,
                                                const std::optional<std::filesystem::path>& sprites);

}  // namespace HarlPack
