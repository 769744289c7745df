/*
 * Builds clips over PCM bytes held in memory and converts a clip's samples to floats on request.
 */
#include "engine/assets/AudioClip.h"

namespace Engine {

AudioClip* AudioClip::CreateFromPcm(std::string name, std::vector<std::uint8_t> pcm, int channels,
                                    int frequency) {
  auto owned = std::make_shared<const std::vector<std::uint8_t>>(std::move(pcm));
  // Ten bytes in two channels give 10 / 2 / 2 = 2 frames; the incomplete third is not counted.
  const int frames =
      channels > 0 ? static_cast<int>(owned->size() / 2 / static_cast<std::size_t>(channels)) : 0;
  AudioClip* clip = Object::Create<AudioClip>(std::move(name), nullptr, std::span<const std::uint8_t>(*owned),
                                              channels, frequency, frames);
  // The span above points into the vector, so the clip must keep it alive; moving the shared_ptr
  // leaves the vector where it is.
  clip->m_ownedPcm = std::move(owned);
  return clip;
}

bool AudioClip::GetData(std::span<float> data, int offsetSamples) const {
  if (offsetSamples < 0 || data.size() % static_cast<std::size_t>(m_channels) != 0) return false;
  const std::size_t first = static_cast<std::size_t>(offsetSamples) * static_cast<std::size_t>(m_channels);
  const std::size_t total = static_cast<std::size_t>(m_frames) * static_cast<std::size_t>(m_channels);
  if (first > total || data.size() > total - first) return false;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const std::size_t at = (first + i) * 2;
    // Bytes 0x00 0x80 combine to 0x8000, which is -32768 as signed and gives -1.0.
    const auto raw = static_cast<std::int16_t>(static_cast<std::uint16_t>(m_pcm[at] | m_pcm[at + 1] << 8));
    data[i] = static_cast<float>(raw) / 32768.0f;
  }
  return true;
}

}  // namespace Engine
