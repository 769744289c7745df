#pragma once
// The source forms of clips and controllers (JSON, documented in docs/formats.md): what harlpack reads and
// bundles store. Parsing never throws: a malformed document gives an error text naming what is wrong.
// Main thread only (the results are engine objects).
#include <functional>
#include <string>
#include <string_view>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"

namespace Engine {

template <class T>
struct Parsed {
  T* value = nullptr;  // null on failure
  std::string error;
};

Parsed<AnimationClip> ParseAnimationClip(std::string_view json);
// States name their clips; `findClip` resolves a name (null when unknown, which is an error).
Parsed<AnimatorController> ParseAnimatorController(
    std::string_view json, const std::function<AnimationClip*(std::string_view)>& findClip);

}  // namespace Engine
