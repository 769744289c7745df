#pragma once
// The UI template source form (.ui, JSON): a tree of UI elements, each with its rectangle and its UI
// components, stored as a scene-object template whose every object has a RectTransform first. The
// component types and their properties are the ones Engine::UI::RegisterComponentTypes offers;
// docs/formats.md describes the form. Failures raise std::runtime_error naming the file.
#include <filesystem>

#include "engine/assets/AssetPayloads.h"

namespace Engine::Import {

Engine::AssetPayloads::ObjectNode UiTemplate(const std::filesystem::path& file);

}  // namespace Engine::Import
