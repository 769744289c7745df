/*
 * Holds the pointer to the installed device, which it does not own, and moves a texture's sampler
 * version only when a mode really changes.
 */
#include "engine/assets/Texture.h"

namespace Engine {

namespace {
TextureDevice* g_device = nullptr;
}

int BytesPerPixel(TextureFormat format) {
  switch (format) {
    case TextureFormat::RGBA32:
      return 4;
    case TextureFormat::RGB24:
      return 3;
    case TextureFormat::Alpha8:
      return 1;
  }
  // Reached only by a value outside the enum.
  return 4;
}

void Texture::SetFilterMode(FilterMode mode) {
  if (m_filterMode == mode) return;
  m_filterMode = mode;
  ++m_samplerVersion;
}

void Texture::SetWrapMode(TextureWrapMode mode) {
  if (m_wrapMode == mode) return;
  m_wrapMode = mode;
  ++m_samplerVersion;
}

TextureDevice* TextureDevice::Current() {
  return g_device;
}

void TextureDevice::Install(TextureDevice* device) {
  g_device = device;
}

}  // namespace Engine
