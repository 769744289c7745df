/*
 * Builds clips from a list of textures or by cutting a film strip into new ones. Both ways go
 * through Create, which checks the frames before the constructor relies on them. An ownership
 * flag, set just for strips, decides whether the frame textures are destroyed with the clip.
 */
#include "engine/media/VideoClip.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/Errors.h"

namespace Engine {

// Reads the size from the first frame, so the list must be non-empty and its first entry non-null;
// Create checks both.
VideoClip::VideoClip(std::string name, std::vector<AssetPtr<Texture2D>> frames, double frameRate)
    : Asset(std::move(name)), m_frames(std::move(frames)), m_frameRate(frameRate) {
  m_width = m_frames.front()->width();
  m_height = m_frames.front()->height();
}

Texture2D* VideoClip::Frame(int index) const {
  if (index < 0 || index >= frameCount())
    throw OutOfRangeError(fmt::format("frame {} of a clip of {} frames", index, frameCount()));
  return m_frames[static_cast<std::size_t>(index)].Get();
}

std::vector<Asset*> VideoClip::HeldAssets() const {
  std::vector<Asset*> held;
  for (const auto& frame : m_frames) {
    // A reference that no longer yields a texture is left out, so the list holds no null.
    if (frame) held.push_back(frame.Get());
  }
  return held;
}

void VideoClip::OnObjectDestroy() {
  // Frames passed to Create belong to the caller and may be in use elsewhere, so they are left
  // alone.
  if (!m_ownsFrames) return;
  for (const auto& frame : m_frames) Object::DestroyImmediate(frame.Get());
}

VideoClip* VideoClip::Create(std::string name, const std::vector<Texture2D*>& frames, double frameRate) {
  if (!std::isfinite(frameRate) || frameRate <= 0.0)
    throw ArgumentError(
        fmt::format("a video clip shows a positive number of frames a second, not {}", frameRate));
  if (frames.empty()) throw ArgumentError("a video clip needs at least one frame");
  std::vector<AssetPtr<Texture2D>> kept;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Texture2D* frame = frames[i];
    // The null test must precede the size test: in the first round it also proves that
    // frames.front() can be dereferenced by the later ones.
    if (frame == nullptr) throw ArgumentError(fmt::format("frame {} of the video clip is null", i));
    if (frame->width() != frames.front()->width() || frame->height() != frames.front()->height()) {
      throw ArgumentError(fmt::format("frame {} is {}x{}, the first frame {}x{}", i, frame->width(),
                                      frame->height(), frames.front()->width(), frames.front()->height()));
    }
    kept.emplace_back(frames[i]);
  }
  return Object::Create<VideoClip>(std::move(name), std::move(kept), frameRate);
}

VideoClip* VideoClip::FromFilmStrip(const Texture2D* strip, int columns, int rows, int frameCount,
                                    double frameRate) {
  if (strip == nullptr) throw ArgumentError("FromFilmStrip: the strip is null");
  if (columns <= 0 || rows <= 0 || strip->width() % columns != 0 || strip->height() % rows != 0) {
    throw ArgumentError(fmt::format("a {}x{} strip does not divide into {} columns and {} rows",
                                    strip->width(), strip->height(), columns, rows));
  }
  // Fewer frames than cells is fine: 7 frames in a 4 x 2 grid leave the last cell unread.
  if (frameCount <= 0 || frameCount > columns * rows)
    throw ArgumentError(fmt::format("{} frames do not fit a grid of {} cells", frameCount, columns * rows));
  const int width = strip->width() / columns;
  const int height = strip->height() / rows;
  std::vector<Texture2D*> frames;
  for (int index = 0; index < frameCount; ++index) {
    // For a 400x200 strip of 4 columns and 2 rows, cells are 100x100. Index 5 gives column 1 and
    // row 1 from the top, so bottom is 200 - 2 * 100 = 0 and the copy starts at pixel (100, 0);
    // index 1 starts at (100, 100).
    const int column = index % columns;
    const int rowFromTop = index / columns;
    // Texture rows count from the bottom; the grid's first row is the strip's top.
    const int bottom = strip->height() - (rowFromTop + 1) * height;
    auto* frame = Object::Create<Texture2D>(fmt::format("{}#{}", strip->GetName(), index), width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) frame->SetPixel(x, y, strip->GetPixel(column * width + x, bottom + y));
    }
    frame->SetFilterMode(strip->filterMode());
    frame->SetWrapMode(TextureWrapMode::Clamp);
    frame->Apply();
    frames.push_back(frame);
  }
  VideoClip* clip = Create(strip->GetName(), frames, frameRate);
  // Create leaves the flag false, so it has to be set here for the cut textures to go with the
  // clip.
  clip->m_ownsFrames = true;
  return clip;
}

}  // namespace Engine
