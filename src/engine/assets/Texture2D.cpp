#include "engine/assets/Texture2D.h"

#include <algorithm>

namespace Engine {

Texture2D::Texture2D(std::string name, int width, int height)
    : Texture2D(std::move(name), width, height,
                std::vector<std::uint8_t>(
                    static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0)) {}

Texture2D::Texture2D(std::string name, int width, int height, std::vector<std::uint8_t> rgba)
    : Asset(std::move(name)), m_width(width), m_height(height), m_pixels(std::move(rgba)) {}

Color32 Texture2D::GetPixel(int x, int y) const {
  if (m_width <= 0 || m_height <= 0) return {};
  x = std::clamp(x, 0, m_width - 1);
  y = std::clamp(y, 0, m_height - 1);
  const std::size_t at =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)) * 4;
  return {m_pixels[at], m_pixels[at + 1], m_pixels[at + 2], m_pixels[at + 3]};
}

void Texture2D::SetPixel(int x, int y, Color32 color) {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
  const std::size_t at =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)) * 4;
  m_pixels[at] = color.r;
  m_pixels[at + 1] = color.g;
  m_pixels[at + 2] = color.b;
  m_pixels[at + 3] = color.a;
}

std::vector<Asset*> Sprite::HeldAssets() const {
  if (Texture2D* texture = m_texture.Get()) return {texture};
  return {};
}

}  // namespace Engine
