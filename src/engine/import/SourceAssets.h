#pragma once
// Source assets as a team keeps them, and what a bundle stores of them. The bundle builder writes them into
// bundle files; editor mode loads them straight from the folder. Both read a folder the same way:
//   SRC/<folders>/<Name>.<ext> is the resource path "<folders>/<Name>", stored as the asset "<Name>.<ext>";
//   files and folders whose names start with "." are not assets (a folder's ".bundledeps" lists the
//   resource paths its bundles depend on); "<Name>.sprites" beside "<Name>.png" describes its sprites.
//
// ConvertSource turns one source file into the asset the bundle stores, by its extension:
//   .bytes .txt .json .lua .xml .csv  text asset (the bytes unchanged)
//   .png                              texture; with a "<Name>.sprites" file beside it a sprite sheet, else
//                                     one sprite "<Name>" covering the image
//   .wav                              audio clip (PCM, 8 or 16 bits)
//   .shader                           shader (the source text)
//   .mat   .tree   .object   .scene   material, behaviour tree, object template, scene (JSON)
//   .ui                               UI template: an object template of UI elements (JSON)
//   .ui                               UI template: an object template of UI elements (JSON)
//   .ttf   .otf                       font
// docs/formats.md describes the JSON forms. Every failure raises std::runtime_error naming the file.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/BundleFormat.h"

namespace Engine::Import {

inline constexpr const char* kSpritesExtension = ".sprites";
inline constexpr const char* kDependencyFile = ".bundledeps";

// Whether a path relative to the source folder has a part starting with ".".
bool IsHiddenSourcePath(const std::filesystem::path& relative);
// "<folders>/<Name>" of a file relative to the source folder.
std::string SourceResourcePath(const std::filesystem::path& relative);

// Whether files with this extension (".png", ...) are assets.
bool IsAssetExtension(const std::string& extension);

// The files besides itself that converting `file` reads (the scene a .navmesh names), so that a change to
// them rebuilds its bundle. An unreadable source has none: its conversion reports it.
std::vector<std::filesystem::path> ExtraInputs(const std::filesystem::path& file);

// `sprites` is the sidecar of a .png, when there is one.
Engine::BundleFormat::AssetSource ConvertSource(const std::filesystem::path& file,
                                                const std::optional<std::filesystem::path>& sprites);

}  // namespace Engine::Import
