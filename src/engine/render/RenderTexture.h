#pragma once
// Render textures: textures that cameras and Graphics::Blit draw into, with an optional depth buffer and
// always 8 stencil bits (the UI's masks draw into any target).
//
// The GPU storage is made on first use (drawing into it or sampling it) and released with the object or by
// Release(). `active` is the target that Texture2D::ReadPixels reads (null: the screen). The temporary pool
// hands out textures by size, depth bits and format, reuses released ones, and destroys those left unused
// for kTemporaryFrames frames. Main thread only; using the GPU storage with rendering off throws
// InvalidOperationError.
#include "engine/assets/Texture.h"
#include "engine/render/detail/GpuContext.h"

namespace Engine {

enum class RenderTextureFormat { ARGB32, R8, Default };

class RenderTexture final : public Texture {
 public:
  static constexpr AssetType kAssetType = AssetType::RenderTexture;
  static constexpr int kTemporaryFrames = 15;
  const char* TypeName() const override { return "RenderTexture"; }
  AssetType Type() const override { return kAssetType; }

  // depthBits: 0 (stencil only), 16 or 24 (either gets a 24-bit depth buffer with the 8 stencil bits).
  static RenderTexture* Create(int width, int height, int depthBits = 24,
                               RenderTextureFormat format = RenderTextureFormat::Default);
  ~RenderTexture() override;

  int depth() const { return m_depthBits; }
  RenderTextureFormat format() const { return m_format; }
  bool IsCreated() const { return m_framebuffer.fbo != 0; }
  // Makes the GPU storage now.
  void CreateStorage();
  // Frees the GPU storage; the next use makes it again (with undefined contents).
  void Release();
  // Tells the device the contents are no longer needed (the next draw need not load them).
  void DiscardContents();

  static RenderTexture* active();
  static void SetActive(RenderTexture* texture);

  static RenderTexture* GetTemporary(int width, int height, int depthBits = 0,
                                     RenderTextureFormat format = RenderTextureFormat::Default);
  static void ReleaseTemporary(RenderTexture* texture);
  // Destroys pooled textures released more than kTemporaryFrames frames ago (the render step calls it).
  static void CollectTemporaries();
  // Pooled textures, in use or waiting (tests).
  static int TemporaryCount();

  // Frees the GPU storage of every render texture (device shutdown).
  static void ReleaseAllStorage();
  // The framebuffer, made if needed (renderer only).
  const RenderDetail::Framebuffer& framebuffer();

 private:
  friend class Object;
  RenderTexture(int width, int height, int depthBits, RenderTextureFormat format);

  int m_depthBits;
  RenderTextureFormat m_format;
  RenderDetail::Framebuffer m_framebuffer;
};

}  // namespace Engine
