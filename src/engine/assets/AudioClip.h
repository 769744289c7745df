#pragma once
// An audio clip: 16-bit PCM samples, channels interleaved, read straight from the bundle's memory map (the
// clip keeps the map alive). Main thread only.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/MappedFile.h"

namespace Engine {

class AudioClip final : public Asset {
 public:
  static constexpr AssetType kAssetType = AssetType::AudioClip;
  const char* TypeName() const override { return "AudioClip"; }
  AssetType Type() const override { return kAssetType; }

  int channels() const { return m_channels; }
  int frequency() const { return m_frequency; }
  // Samples per channel.
  int samples() const { return m_frames; }
  // Seconds.
  float length() const { return static_cast<float>(m_frames) / static_cast<float>(m_frequency); }

  // A clip over samples decoded elsewhere (little-endian 16-bit, interleaved), which it keeps.
  static AudioClip* CreateFromPcm(std::string name, std::vector<std::uint8_t> pcm, int channels,
                                  int frequency);

  // Fills `data` with samples in -1..1, interleaved, starting at the frame `offsetSamples`. False (and
  // nothing written) when the range does not fit in the clip.
  bool GetData(std::span<float> data, int offsetSamples) const;

 private:
  friend class Object;
  AudioClip(std::string name, std::shared_ptr<const MappedFile> storage, std::span<const std::uint8_t> pcm,
            int channels, int frequency, int frames)
      : Asset(std::move(name)),
        m_storage(std::move(storage)),
        m_pcm(pcm),
        m_channels(channels),
        m_frequency(frequency),
        m_frames(frames) {}

  std::shared_ptr<const MappedFile> m_storage;
  std::shared_ptr<const std::vector<std::uint8_t>> m_ownedPcm;  // the decoded samples of CreateFromPcm
  std::span<const std::uint8_t> m_pcm;                          // little-endian 16-bit samples
  int m_channels;
  int m_frequency;
  int m_frames;
};

}  // namespace Engine
