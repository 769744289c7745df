/*
 * Converts a clip to 16-bit PCM on first request and caches its OpenAL buffer under the clip's id
 * for later calls. Pruning removes entries whose clip handle is dead, and keeps those that OpenAL
 * refuses to delete for the next attempt.
 */
#include "engine/audio/AudioBuffers.h"

#include <al.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <vector>

namespace Engine::AudioInternal {

namespace {

struct Entry {
  Handle<AudioClip> clip;
  ALuint buffer = 0;
};

std::map<std::uint64_t, Entry>& Buffers() {
  static std::map<std::uint64_t, Entry> buffers;
  return buffers;
}

// Slot 2 with generation 5 gives 0x200000005, so a reused slot with a new generation gets its own
// key.
std::uint64_t KeyOf(ObjectId id) {
  return (static_cast<std::uint64_t>(id.slot) << 32) | id.generation;
}

}  // namespace

unsigned BufferFor(const AudioClip& clip) {
  auto& buffers = Buffers();
  const std::uint64_t key = KeyOf(clip.Id());
  if (auto it = buffers.find(key); it != buffers.end()) return it->second.buffer;
  const int channels = clip.channels();
  std::vector<float> samples(static_cast<std::size_t>(clip.samples()) * static_cast<std::size_t>(channels));
  clip.GetData(samples, 0);
  std::vector<ALshort> pcm(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // The upper bound makes 1.0 become 32767, since 32768 does not fit a short; -1.0 becomes
    // -32768.
    pcm[i] = static_cast<ALshort>(std::lround(std::clamp(samples[i], -1.0f, 32767.0f / 32768.0f) * 32768.0f));
  }
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.data(),
               static_cast<ALsizei>(pcm.size() * sizeof(ALshort)), clip.frequency());
  buffers[key] = {Handle<AudioClip>(&clip), buffer};
  return buffer;
}

void PruneBuffers() {
  auto& buffers = Buffers();
  for (auto it = buffers.begin(); it != buffers.end();) {
    if (it->second.clip) {
      ++it;
      continue;
    }
    // Clears any earlier error, so the check below reflects only this deletion.
    alGetError();
    alDeleteBuffers(1, &it->second.buffer);
    // A buffer still attached to a source cannot go yet.
    it = alGetError() == AL_NO_ERROR ? buffers.erase(it) : std::next(it);
  }
}

void ForgetBuffers() {
  Buffers().clear();
}

}  // namespace Engine::AudioInternal
