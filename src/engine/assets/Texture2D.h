#pragma once
// Textures and sprites. A texture holds its pixels decoded to 8-bit RGBA, rows from the top of the image. A
// sprite is a named rectangle of a texture with a pivot; it keeps a use on its texture. A sprite sheet is a
// texture stored with its sprites as sub-assets. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Rect.h"
#include "engine/assets/Asset.h"

namespace Engine {

struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Color32&) const = default;
};

class Texture2D final : public Asset {
 public:
  static constexpr AssetType kAssetType = AssetType::Texture2D;
  const char* TypeName() const override { return "Texture2D"; }
  AssetType Type() const override { return kAssetType; }

  int width() const { return m_width; }
  int height() const { return m_height; }
  // Four bytes per pixel (R, G, B, A), width * height pixels, the top row first.
  const std::vector<std::uint8_t>& GetRawTextureData() const { return m_pixels; }
  // (0, 0) is the top-left pixel; coordinates are clamped to the image.
  Color32 GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color32 color);

 private:
  friend class Object;
  // A blank (transparent black) texture.
  Texture2D(std::string name, int width, int height);
  Texture2D(std::string name, int width, int height, std::vector<std::uint8_t> rgba);

  int m_width;
  int m_height;
  std::vector<std::uint8_t> m_pixels;
};

class Sprite final : public Asset {
 public:
  static constexpr AssetType kAssetType = AssetType::Sprite;
  const char* TypeName() const override { return "Sprite"; }
  AssetType Type() const override { return kAssetType; }

  Texture2D* texture() const { return m_texture.Get(); }
  // In texture pixels, origin at the top-left corner.
  const Rect& rect() const { return m_rect; }
  // Normalised within the rectangle; (0.5, 0.5) is the centre.
  const glm::vec2& pivot() const { return m_pivot; }

 protected:
  std::vector<Asset*> HeldAssets() const override;

 private:
  friend class Object;
  Sprite(std::string name, Texture2D* texture, Rect rect, glm::vec2 pivot)
      : Asset(std::move(name)), m_texture(texture), m_rect(rect), m_pivot(pivot) {}

  AssetPtr<Texture2D> m_texture;
  Rect m_rect;
  glm::vec2 m_pivot;
};

}  // namespace Engine
