#pragma once
// Textures with CPU pixels, and sprites.
//
// A Texture2D holds its pixels in its format, row 0 being the bottom row of the image (as everywhere in the
// engine: texture and screen coordinates start at the bottom left). Changes to the pixels reach the GPU only
// through Apply(), which counts its uploads. A sprite is a rectangle of a texture with a pivot; it keeps a
// use on its texture. A sprite sheet is a texture stored with its sprites as sub-assets. Main thread only.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Color.h"
#include "engine/Rect.h"
#include "engine/assets/Texture.h"

namespace Engine {

struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Color32&) const = default;
};

Color32 ToColor32(const Color& color);
Color ToColor(Color32 color);

struct RectInt {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const RectInt&) const = default;
};

class Texture2D final : public Texture {
 public:
  static constexpr AssetType kAssetType = AssetType::Texture2D;
  const char* TypeName() const override { return "Texture2D"; }
  AssetType Type() const override { return kAssetType; }

  TextureFormat format() const { return m_format; }
  // The pixels in the texture's format (BytesPerPixel each), the bottom row first.
  const std::vector<std::uint8_t>& GetRawTextureData() const { return m_pixels; }

  // Outside the texture the coordinates are clamped to it. Alpha8 reads as white with that alpha; RGB24
  // reads opaque.
  Color32 GetPixel(int x, int y) const;
  // Outside the texture nothing happens.
  void SetPixel(int x, int y, Color32 color);
  std::vector<Color32> GetPixels32() const;
  // Exactly width * height colours, the bottom row first; throws ArgumentError otherwise.
  void SetPixels32(std::span<const Color32> colors);
  // Replaces the pixels with `bytes` in the texture's format, the bottom row first; exactly width * height *
  // BytesPerPixel bytes, else an ArgumentError.
  void LoadRawTextureData(std::span<const std::uint8_t> bytes);
  // Replaces the size, format and pixels (transparent black).
  void Reinitialize(int width, int height, TextureFormat format);

  // Uploads the pixels to the GPU (when a renderer runs) and counts the upload.
  void Apply();
  int uploadCount() const { return m_uploadCount; }
  // Moves on with every Apply; the device re-uploads a texture whose pixels it has not seen.
  std::uint32_t appliedVersion() const { return m_appliedVersion; }

  // Copies a rectangle of the active render target (the active render texture, else the screen) into the
  // pixels at (destX, destY); parts outside the texture are dropped. Throws InvalidOperationError when
  // rendering is off. Does not Apply.
  void ReadPixels(RectInt source, int destX, int destY);

  // A PNG file of the pixels, the top row first as image files store it.
  std::vector<std::uint8_t> EncodeToPNG() const;

 private:
  friend class Object;
  // A blank (transparent black) texture.
  Texture2D(std::string name, int width, int height, TextureFormat format = TextureFormat::RGBA32);
  // RGBA32 pixels, the bottom row first.
  Texture2D(std::string name, int width, int height, std::vector<std::uint8_t> rgba);

  std::size_t Offset(int x, int y) const;

  TextureFormat m_format;
  std::vector<std::uint8_t> m_pixels;
  int m_uploadCount = 0;
  std::uint32_t m_appliedVersion = 1;  // pixels given at creation count as applied
};

class Sprite final : public Asset {
 public:
  static constexpr AssetType kAssetType = AssetType::Sprite;
  const char* TypeName() const override { return "Sprite"; }
  AssetType Type() const override { return kAssetType; }

  Texture2D* texture() const { return m_texture.Get(); }
  // In texture pixels, origin at the bottom-left corner.
  const Rect& rect() const { return m_rect; }
  // Normalised within the rectangle; (0.5, 0.5) is the centre.
  const glm::vec2& pivot() const { return m_pivot; }
  // Texture pixels per world unit.
  float pixelsPerUnit() const { return m_pixelsPerUnit; }
  // The 9-slice borders in texture pixels: left, bottom, right, top (zero: not sliced).
  const glm::vec4& border() const { return m_border; }
  void SetBorder(const glm::vec4& border) { m_border = border; }

  static Sprite* Create(Texture2D* texture, Rect rect, glm::vec2 pivot, float pixelsPerUnit = 100.0f);

 protected:
  std::vector<Asset*> HeldAssets() const override;

 private:
  friend class Object;
  Sprite(std::string name, Texture2D* texture, Rect rect, glm::vec2 pivot, float pixelsPerUnit = 100.0f)
      : Asset(std::move(name)),
        m_texture(texture),
        m_rect(rect),
        m_pivot(pivot),
        m_pixelsPerUnit(pixelsPerUnit) {}

  AssetPtr<Texture2D> m_texture;
  Rect m_rect;
  glm::vec2 m_pivot;
  float m_pixelsPerUnit;
  glm::vec4 m_border{0.0f};
};

}  // namespace Engine
