/*
 * Turns encoded sound bytes into an AudioClip. DecodeAudioFile loads the whole file and hands its
 * bytes to DecodeAudioClip, which lets libsndfile pull them through the MemoryReader callbacks,
 * gathers 16-bit samples block by block and repacks them as bytes for the clip. Failures come back
 * as a null clip with an error text.
 */
#include "engine/audio/AudioDecoder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <sndfile.h>

namespace Engine {

namespace {

// libsndfile reads through these callbacks from a buffer in memory.
struct MemoryReader {
  std::span<const std::uint8_t> bytes;
  sf_count_t at = 0;
};

sf_count_t Length(void* user) {
  return static_cast<sf_count_t>(static_cast<MemoryReader*>(user)->bytes.size());
}

// The position is clamped to the buffer: with 100 bytes, SEEK_END and offset -10 gives 90, and
// SEEK_SET 500 gives 100. Read relies on this, since its remaining count must not go negative.
sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  auto* reader = static_cast<MemoryReader*>(user);
  const auto size = static_cast<sf_count_t>(reader->bytes.size());
  sf_count_t target = offset;
  if (whence == SEEK_CUR) target += reader->at;
  if (whence == SEEK_END) target += size;
  reader->at = std::clamp<sf_count_t>(target, 0, size);
  return reader->at;
}

sf_count_t Read(void* destination, sf_count_t count, void* user) {
  auto* reader = static_cast<MemoryReader*>(user);
  const sf_count_t left = static_cast<sf_count_t>(reader->bytes.size()) - reader->at;
  const sf_count_t taken = std::min(count, left);
  std::memcpy(destination, reader->bytes.data() + reader->at, static_cast<std::size_t>(taken));
  reader->at += taken;
  return taken;
}

// The callback table needs an entry here, but files are opened with SFM_READ, so nothing is
// written.
sf_count_t Write(const void*, sf_count_t, void*) {
  return 0;
}

sf_count_t Tell(void* user) {
  return static_cast<MemoryReader*>(user)->at;
}

}  // namespace

AudioDecodeResult DecodeAudioClip(std::string name, std::span<const std::uint8_t> bytes) {
  MemoryReader reader{bytes};
  SF_VIRTUAL_IO io{&Length, &Seek, &Read, &Write, &Tell};
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &reader);
  // No handle exists after a failed open, so the reason is read from the library with a null
  // handle.
  if (file == nullptr) return {nullptr, "cannot decode '" + name + "': " + sf_strerror(nullptr)};
  if (info.channels <= 0 || info.samplerate <= 0) {
    sf_close(file);
    return {nullptr, "cannot decode '" + name + "': no channels or no sample rate"};
  }
  std::vector<short> samples;
  // sf_readf_short counts frames, not samples, so 4096 stereo frames need room for 8192 shorts.
  std::vector<short> block(4096 * static_cast<std::size_t>(info.channels));
  for (;;) {
    const sf_count_t frames = sf_readf_short(file, block.data(), 4096);
    if (frames <= 0) break;
    samples.insert(samples.end(), block.begin(), block.begin() + frames * info.channels);
  }
  sf_close(file);
  // Each sample is stored low byte first whatever the host's byte order: -2 becomes 0xfffe, stored
  // as fe ff.
  std::vector<std::uint8_t> pcm(samples.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto value = static_cast<std::uint16_t>(samples[i]);
    pcm[i * 2] = static_cast<std::uint8_t>(value & 0xff);
    pcm[i * 2 + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  return {AudioClip::CreateFromPcm(std::move(name), std::move(pcm), info.channels, info.samplerate), {}};
}

AudioDecodeResult DecodeAudioFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {nullptr, "cannot open '" + path + "'"};
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  return DecodeAudioClip(std::filesystem::path(path).stem().string(), bytes);
}

}  // namespace Engine
