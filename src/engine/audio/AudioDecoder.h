#pragma once
// Audio files (WAV, OGG Vorbis, FLAC, whatever libsndfile reads) decoded into clips of 16-bit samples.
// Main thread only (the clip is an engine object).
#include <cstdint>
#include <span>
#include <string>

#include "engine/assets/AudioClip.h"

namespace Engine {

struct AudioDecodeResult {
  AudioClip* clip = nullptr;
  std::string error;  // set when clip is null
};

// Decodes a whole file held in memory; the clip is named `name`.
AudioDecodeResult DecodeAudioClip(std::string name, std::span<const std::uint8_t> bytes);
AudioDecodeResult DecodeAudioFile(const std::string& path);

}  // namespace Engine
