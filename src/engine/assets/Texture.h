#pragma once
// The texture base shared by CPU textures (Texture2D) and render textures: size and sampling state.
//
// The graphics device is a layer above the assets, so the texture types reach it through TextureDevice, an
// interface the renderer installs when it starts; without one (rendering off) uploads go nowhere and reads
// of rendered pixels fail. Main thread only.
#include <cstdint>
#include <vector>

#include "engine/assets/Asset.h"

namespace Engine {

enum class TextureFormat { RGBA32, RGB24, Alpha8 };
enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureWrapMode { Repeat, Clamp, Mirror };

// Bytes per pixel of a format.
int BytesPerPixel(TextureFormat format);

class Texture : public Asset {
 public:
  int width() const { return m_width; }
  int height() const { return m_height; }
  FilterMode filterMode() const { return m_filterMode; }
  void SetFilterMode(FilterMode mode);
  TextureWrapMode wrapMode() const { return m_wrapMode; }
  void SetWrapMode(TextureWrapMode mode);
  // Moves on whenever the sampling state changes, so the device re-applies it before the next draw.
  std::uint32_t samplerVersion() const { return m_samplerVersion; }

 protected:
  Texture(std::string name, int width, int height)
      : Asset(std::move(name)), m_width(width), m_height(height) {}
  void SetSize(int width, int height) {
    m_width = width;
    m_height = height;
  }

 private:
  int m_width;
  int m_height;
  FilterMode m_filterMode = FilterMode::Bilinear;
  TextureWrapMode m_wrapMode = TextureWrapMode::Repeat;
  std::uint32_t m_samplerVersion = 0;
};

class Texture2D;

// What the renderer does for textures. Installed by the graphics device while it runs.
class TextureDevice {
 public:
  virtual ~TextureDevice() = default;
  // Sends the texture's pixels to the GPU now.
  virtual void Upload(const Texture2D& texture) = 0;
  // Reads a rectangle of the active render target (bottom row first, four bytes per pixel).
  virtual void ReadPixels(int x, int y, int width, int height, std::vector<std::uint8_t>& rgba) = 0;

  static TextureDevice* Current();
  // Null uninstalls.
  static void Install(TextureDevice* device);
};

}  // namespace Engine
