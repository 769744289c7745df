#pragma once
// A video clip: a sequence of equally sized images shown at a fixed frame rate. No codec is involved; a
// clip is made from textures, or cut from a film strip — one texture holding the frames as a grid of equal
// cells, read left to right and top row first (docs/formats.md). The clip holds a use on each frame's
// texture; the frames it cut from a strip are its own and go with it. Main thread only.
#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/Texture2D.h"

namespace Engine {

class VideoClip final : public Asset {
 public:
  static constexpr AssetType kAssetType = AssetType::VideoClip;
  const char* TypeName() const override { return "VideoClip"; }
  AssetType Type() const override { return kAssetType; }

  int width() const { return m_width; }
  int height() const { return m_height; }
  double frameRate() const { return m_frameRate; }
  int frameCount() const { return static_cast<int>(m_frames.size()); }
  // Seconds: frameCount / frameRate.
  double length() const { return frameCount() / m_frameRate; }
  // The image of frame `index` (0 .. frameCount - 1); OutOfRangeError otherwise.
  Texture2D* Frame(int index) const;

  // At least one frame, all of one size, and a positive frame rate; ArgumentError otherwise.
  static VideoClip* Create(std::string name, const std::vector<Texture2D*>& frames, double frameRate);
  // The first `frameCount` cells of a columns x rows grid over `strip`, whose size must divide evenly.
  static VideoClip* FromFilmStrip(const Texture2D* strip, int columns, int rows, int frameCount,
                                  double frameRate);

 protected:
  std::vector<Asset*> HeldAssets() const override;
  void OnObjectDestroy() override;

 private:
  friend class Object;
  VideoClip(std::string name, std::vector<AssetPtr<Texture2D>> frames, double frameRate);

  std::vector<AssetPtr<Texture2D>> m_frames;
  double m_frameRate;
  int m_width = 0;
  int m_height = 0;
  bool m_ownsFrames = false;
};

}  // namespace Engine
