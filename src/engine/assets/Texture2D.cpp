/*
 * Edits pixels in CPU memory and passes them to the installed device on Apply. GetPixels32,
 * SetPixels32 and ReadPixels go through GetPixel or SetPixel, which translate between Color32 and
 * the channels a format stores, while LoadRawTextureData and EncodeToPNG use the stored bytes
 * directly. All of them rely on m_pixels matching the width, height and format, which Reinitialize
 * sets together.
 */
#include "engine/assets/Texture2D.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/Errors.h"

namespace Engine {

namespace {
// Clamping first keeps the result within 0 to 255. Halves round up: 0.5 becomes 127.5 and then
// 128.
std::uint8_t ToByte(float value) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

Color32 ToColor32(const Color& color) {
  return {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
}

Color ToColor(Color32 color) {
  return Color::FromBytes(color.r, color.g, color.b, color.a);
}

Texture2D::Texture2D(std::string name, int width, int height, TextureFormat format)
    : Texture(std::move(name), width, height), m_format(format) {
  Reinitialize(width, height, format);
  m_appliedVersion = 1;
}

// Takes the vector over without a size check; it must hold width * height * 4 bytes, because the
// pixel methods index it by the texture's size.
Texture2D::Texture2D(std::string name, int width, int height, std::vector<std::uint8_t> rgba)
    : Texture(std::move(name), width, height), m_format(TextureFormat::RGBA32), m_pixels(std::move(rgba)) {}

// Throws before changing anything, so a refused call leaves the texture as it was. A zero size is
// allowed and gives an empty buffer. The factors are widened before multiplying so that the
// product is not computed in int.
void Texture2D::Reinitialize(int width, int height, TextureFormat format) {
  if (width < 0 || height < 0)
    throw ArgumentError(fmt::format("texture size {}x{} is negative", width, height));
  SetSize(width, height);
  m_format = format;
  m_pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                      static_cast<std::size_t>(BytesPerPixel(format)),
                  0);
}

// Rows are packed without padding: in an RGB24 texture 4 pixels wide, (1, 2) is at (2 * 4 + 1) * 3
// = 27. Callers must bring the coordinates into range first.
std::size_t Texture2D::Offset(int x, int y) const {
  return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width()) + static_cast<std::size_t>(x)) *
         static_cast<std::size_t>(BytesPerPixel(m_format));
}

Color32 Texture2D::GetPixel(int x, int y) const {
  // An empty texture has no pixel to clamp to, and the upper bound of -1 would be invalid for
  // std::clamp.
  if (width() <= 0 || height() <= 0) return {};
  const std::uint8_t* p = &m_pixels[Offset(std::clamp(x, 0, width() - 1), std::clamp(y, 0, height() - 1))];
  switch (m_format) {
    case TextureFormat::RGBA32:
      return {p[0], p[1], p[2], p[3]};
    case TextureFormat::RGB24:
      return {p[0], p[1], p[2], 255};
    case TextureFormat::Alpha8:
      return {255, 255, 255, p[0]};
  }
  return {};
}

void Texture2D::SetPixel(int x, int y, Color32 color) {
  // ReadPixels relies on this to drop the parts of a rectangle that overhang the texture.
  if (x < 0 || y < 0 || x >= width() || y >= height()) return;
  std::uint8_t* p = &m_pixels[Offset(x, y)];
  switch (m_format) {
    case TextureFormat::RGBA32:
      p[0] = color.r, p[1] = color.g, p[2] = color.b, p[3] = color.a;
      break;
    case TextureFormat::RGB24:
      p[0] = color.r, p[1] = color.g, p[2] = color.b;
      break;
    case TextureFormat::Alpha8:
      p[0] = color.a;
      break;
  }
}

std::vector<Color32> Texture2D::GetPixels32() const {
  std::vector<Color32> colors;
  colors.reserve(static_cast<std::size_t>(width()) * static_cast<std::size_t>(height()));
  for (int y = 0; y < height(); ++y) {
    for (int x = 0; x < width(); ++x) colors.push_back(GetPixel(x, y));
  }
  return colors;
}

void Texture2D::SetPixels32(std::span<const Color32> colors) {
  // The count is checked before the first write, so a wrong one changes no pixel.
  const std::size_t expected = static_cast<std::size_t>(width()) * static_cast<std::size_t>(height());
  if (colors.size() != expected) {
    throw ArgumentError(fmt::format("SetPixels32 needs {} colours for a {}x{} texture, got {}", expected,
                                    width(), height(), colors.size()));
  }
  std::size_t at = 0;
  for (int y = 0; y < height(); ++y) {
    for (int x = 0; x < width(); ++x) SetPixel(x, y, colors[at++]);
  }
}

void Texture2D::LoadRawTextureData(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != m_pixels.size()) {
    throw ArgumentError(fmt::format("LoadRawTextureData needs {} bytes for a {}x{} texture, got {}",
                                    m_pixels.size(), width(), height(), bytes.size()));
  }
  std::copy(bytes.begin(), bytes.end(), m_pixels.begin());
}

void Texture2D::Apply() {
  ++m_uploadCount;
  // Both counters move even without a device, and before the upload, so the device sees the new
  // version if it asks the texture.
  ++m_appliedVersion;
  if (TextureDevice* device = TextureDevice::Current()) device->Upload(*this);
}

void Texture2D::ReadPixels(RectInt source, int destX, int destY) {
  TextureDevice* device = TextureDevice::Current();
  // Comes before the empty-rectangle check, so with rendering off even an empty request throws.
  if (device == nullptr)
    throw InvalidOperationError("ReadPixels needs rendered pixels, but rendering is off");
  if (source.width <= 0 || source.height <= 0) return;
  std::vector<std::uint8_t> rgba;
  device->ReadPixels(source.x, source.y, source.width, source.height, rgba);
  std::size_t at = 0;
  for (int y = 0; y < source.height; ++y) {
    // The source offset advances for dropped pixels too, which keeps it in step with the
    // rectangle.
    for (int x = 0; x < source.width; ++x, at += 4) {
      SetPixel(destX + x, destY + y, Color32{rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]});
    }
  }
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
  const int channels = BytesPerPixel(m_format);
  const int stride = width() * channels;
  std::vector<std::uint8_t> png;
  if (width() <= 0 || height() <= 0) return png;
  // Writing from the last row with a negative stride puts the top row first.
  const std::uint8_t* lastRow =
      m_pixels.data() + static_cast<std::size_t>(height() - 1) * static_cast<std::size_t>(stride);
  // The writer adds the stride once per row: a 2x3 RGBA32 image has a stride of 8, so rows are
  // read from offsets 16, 8 and 0. The channel count selects the PNG type, so Alpha8 is written as
  // greyscale. The callback cannot capture, so the vector travels as its context.
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(context);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
      },
      &png, width(), height(), channels, lastRow, -stride);
  return png;
}

Sprite* Sprite::Create(Texture2D* texture, Rect rect, glm::vec2 pivot, float pixelsPerUnit) {
  return Object::Create<Sprite>(texture != nullptr ? texture->GetName() : std::string("Sprite"), texture,
                                rect, pivot, pixelsPerUnit);
}

// A null texture is left out, so the list holds no null entry.
std::vector<Asset*> Sprite::HeldAssets() const {
  if (Texture2D* texture = m_texture.Get()) return {texture};
  return {};
}

}  // namespace Engine
