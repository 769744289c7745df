#include "engine/assets/Shader.h"

#include <vector>

namespace Engine {

namespace {
// In creation order; dead entries are dropped as they are met.
std::vector<Handle<Shader>>& LiveShaders() {
  static std::vector<Handle<Shader>> shaders;
  return shaders;
}
}  // namespace

void Shader::Track(Shader* shader) {
  auto& shaders = LiveShaders();
  std::erase_if(shaders, [](const Handle<Shader>& tracked) { return !tracked; });
  shaders.emplace_back(shader);
}

Shader* Shader::Find(std::string_view name) {
  auto& shaders = LiveShaders();
  for (auto it = shaders.rbegin(); it != shaders.rend(); ++it) {
    if (Shader* shader = it->Get(); shader != nullptr && shader->GetName() == name) return shader;
  }
  return nullptr;
}

}  // namespace Engine
