#pragma once
// Full-target copies through a material: Blit draws `source` as the material's "_MainTex" over the whole
// of `destination` (the screen for null), with bilinear sampling unless the source says otherwise. Without
// a material it copies; with a pass it draws only that pass, otherwise every pass. Throws
// InvalidOperationError when rendering is off. Main thread only.
namespace Engine {

class Material;
class RenderTexture;
class Texture;

class Graphics {
 public:
  static void Blit(const Texture* source, RenderTexture* destination, const Material* material = nullptr,
                   int pass = -1);
};

}  // namespace Engine
