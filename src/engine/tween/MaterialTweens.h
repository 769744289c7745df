#pragma once
// Tweens of material values: a colour property (default "_Color"), its alpha, a float property. The
// material is the target. Main thread only.
#include <memory>
#include <string>

#include "engine/assets/Material.h"
#include "engine/tween/Tweener.h"

namespace Engine::Tweening {

std::shared_ptr<Tweener<Color>> MaterialColor(Material* material, const Color& end, float duration,
                                              const std::string& property = "_Color");
std::shared_ptr<Tweener<float>> MaterialFade(Material* material, float endAlpha, float duration,
                                             const std::string& property = "_Color");
std::shared_ptr<Tweener<float>> MaterialFloat(Material* material, const std::string& property, float end,
                                              float duration);

}  // namespace Engine::Tweening
