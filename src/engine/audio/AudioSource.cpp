/*
 * Plays clips through OpenAL voices and computes their gain and panning itself. Each source has
 * one reusable voice for its clip and a list of extra voices for one-shots, all created after
 * AudioOutput::EnsureOpen. Play and PlayOneShot attach a buffer, call Apply and start the voice;
 * UpdateAll then reapplies the settings each frame and removes finished one-shots. The AudioScene
 * singleton links the sources to the listeners, master volume and pause flag.
 */
#include "engine/audio/AudioSource.h"

#include <al.h>

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/audio/AudioBuffers.h"
#include "engine/audio/AudioOutput.h"

namespace Engine {

namespace {

struct AudioScene {
  std::vector<AudioSource*> sources;      // every live source
  std::vector<AudioListener*> listeners;  // enabled ones, most recent last
  float masterVolume = 1.0f;
  bool paused = false;
};

AudioScene& Sounds() {
  static AudioScene scene;
  return scene;
}

// Voice 0 means none was created, and is answered without calling OpenAL, which may have no
// context yet.
bool IsPlayingVoice(unsigned voice) {
  if (voice == 0) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(voice, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

// The listener's view of a world point: our axes are left-handed (+z forward), OpenAL's right-handed
// (-z forward), so z flips.
glm::vec3 ListenerRelative(const glm::vec3& world) {
  AudioListener* listener = AudioListener::Current();
  if (listener == nullptr) return {world.x, world.y, -world.z};
  const Transform* transform = listener->GetTransform();
  const glm::vec3 local = glm::inverse(transform->GetRotation()) * (world - transform->GetPosition());
  return {local.x, local.y, -local.z};
}

}  // namespace

// UpdateAll and ReleaseAllVoices walk raw pointers, so a destroyed source must leave the list.
AudioSource::~AudioSource() {
  std::erase(Sounds().sources, this);
}

// OpenAL refuses a buffer change on a playing or paused source, so the voice is stopped first.
// One-shots keep playing, and the new clip is not heard until Play.
void AudioSource::SetClip(AudioClip* clip) {
  if (m_voice != 0) {
    alSourceStop(m_voice);
    alSourcei(m_voice, AL_BUFFER, 0);
  }
  m_clip = clip;
}

void AudioSource::OnEnable() {
  auto& sources = Sounds().sources;
  if (std::find(sources.begin(), sources.end(), this) == sources.end()) sources.push_back(this);
  if (playOnAwake && m_clip && !HasStarted() && !isPlaying()) Play();
}

// The source stays in the scene list, so ReleaseAllVoices can still reach the voice it keeps.
void AudioSource::OnDisable() {
  Stop();
}

// EnsureOpen comes first because generating a source needs a current context. The source is also
// registered here, since Play may be called on one that OnEnable has not added.
unsigned AudioSource::Voice() {
  AudioOutput::EnsureOpen();
  if (m_voice == 0) {
    ALuint voice = 0;
    alGenSources(1, &voice);
    // Apply passes positions already relative to the listener, so OpenAL must not subtract its own
    // listener position.
    alSourcei(voice, AL_SOURCE_RELATIVE, AL_TRUE);
    m_voice = voice;
  }
  auto& sources = Sounds().sources;
  if (std::find(sources.begin(), sources.end(), this) == sources.end()) sources.push_back(this);
  return m_voice;
}

// Restarts the clip from the beginning if it is already playing; one-shots are untouched. With no
// clip it returns before opening any output.
void AudioSource::Play() {
  AudioClip* current = m_clip.Get();
  if (current == nullptr) return;
  const unsigned voice = Voice();
  alSourceStop(voice);
  alSourcei(voice, AL_BUFFER, static_cast<ALint>(AudioInternal::BufferFor(*current)));
  // Set before starting, so the first samples already have the right gain and place.
  Apply(voice, 1.0f);
  alSourcePlay(voice);
}

// The main voice is kept for reuse, while one-shot voices are deleted because each belongs to a
// single playback.
void AudioSource::Stop() {
  if (m_voice != 0) alSourceStop(m_voice);
  for (const OneShot& shot : m_oneShots) {
    alSourceStop(shot.voice);
    alDeleteSources(1, &shot.voice);
  }
  m_oneShots.clear();
}

void AudioSource::Pause() {
  if (m_voice != 0) alSourcePause(m_voice);
  for (const OneShot& shot : m_oneShots) alSourcePause(shot.voice);
}

// Only paused voices are resumed, because alSourcePlay on a playing or stopped voice would start
// it from the beginning.
void AudioSource::UnPause() {
  ALint state = AL_STOPPED;
  if (m_voice != 0) alGetSourcei(m_voice, AL_SOURCE_STATE, &state);
  if (state == AL_PAUSED) alSourcePlay(m_voice);
  for (const OneShot& shot : m_oneShots) {
    alGetSourcei(shot.voice, AL_SOURCE_STATE, &state);
    if (state == AL_PAUSED) alSourcePlay(shot.voice);
  }
}

void AudioSource::PlayOneShot(AudioClip* shotClip, float volumeScale) {
  if (shotClip == nullptr) return;
  // Called for its side effects: it opens the output and registers the source, so UpdateAll will
  // find the new shot.
  Voice();
  ALuint voice = 0;
  alGenSources(1, &voice);
  alSourcei(voice, AL_SOURCE_RELATIVE, AL_TRUE);
  alSourcei(voice, AL_BUFFER, static_cast<ALint>(AudioInternal::BufferFor(*shotClip)));
  m_oneShots.push_back({voice, volumeScale});
  Apply(voice, volumeScale);
  alSourcePlay(voice);
}

bool AudioSource::isPlaying() const {
  if (IsPlayingVoice(m_voice)) return true;
  return std::any_of(m_oneShots.begin(), m_oneShots.end(),
                     [](const OneShot& shot) { return IsPlayingVoice(shot.voice); });
}

float AudioSource::time() const {
  if (m_voice == 0) return 0.0f;
  ALfloat seconds = 0.0f;
  alGetSourcef(m_voice, AL_SEC_OFFSET, &seconds);
  return seconds;
}

// A playback offset applies to an attached buffer, so one is attached if Play has not done so or
// SetClip removed it. The position is clamped to the clip's length.
void AudioSource::SetTime(float seconds) {
  if (!m_clip) return;
  const unsigned voice = Voice();
  ALint buffer = 0;
  alGetSourcei(voice, AL_BUFFER, &buffer);
  if (buffer == 0) alSourcei(voice, AL_BUFFER, static_cast<ALint>(AudioInternal::BufferFor(*m_clip.Get())));
  alSourcef(voice, AL_SEC_OFFSET, std::clamp(seconds, 0.0f, m_clip->length()));
}

// With the default distances, Logarithmic at distance 10 attenuates to 1 / 10 = 0.1; at
// spatialBlend 0.5 and volume 1 the gain is 0.5 + 0.05 = 0.55. Linear at 250.5 gives 1 - 249.5 /
// 499 = 0.5.
float AudioSource::GainAt(float distance) const {
  float attenuation = 1.0f;
  // The small floor prevents a division by zero, and `farthest` is never below it, so the clamp
  // range stays valid.
  const float nearest = std::max(minDistance, 1e-6f);
  const float farthest = std::max(maxDistance, nearest);
  const float d = std::clamp(distance, nearest, farthest);
  if (rolloffMode == AudioRolloffMode::Linear) {
    attenuation = farthest > nearest ? 1.0f - (d - nearest) / (farthest - nearest) : 1.0f;
  } else {
    attenuation = nearest / d;
  }
  const float blend = std::clamp(spatialBlend, 0.0f, 1.0f);
  return std::max(volume, 0.0f) * ((1.0f - blend) + blend * attenuation);
}

void AudioSource::Apply(unsigned voice, float gainScale) const {
  const glm::vec3 relative = ListenerRelative(GetTransform()->GetPosition());
  const float blend = std::clamp(spatialBlend, 0.0f, 1.0f);
  const float gain = mute ? 0.0f : GainAt(glm::length(relative)) * gainScale;
  AudioScene& scene = Sounds();
  // A global pause only silences voices; their playback positions keep advancing.
  alSourcef(voice, AL_GAIN, scene.paused ? 0.0f : gain * scene.masterVolume);
  alSourcef(voice, AL_PITCH, std::clamp(pitch, 0.01f, 3.0f));
  // One-shots never loop, even when the source does; otherwise UpdateAll would never see them end.
  alSourcei(voice, AL_LOOPING, voice == m_voice && loop ? AL_TRUE : AL_FALSE);
  // Only the 3D share is panned: a 2D source sits on the listener.
  const glm::vec3 place = relative * blend;
  alSource3f(voice, AL_POSITION, place.x, place.y, place.z);
}

void AudioSource::UpdateAll() {
  for (AudioSource* source : Sounds().sources) {
    if (source->m_voice != 0) source->Apply(source->m_voice, 1.0f);
    auto& shots = source->m_oneShots;
    for (auto it = shots.begin(); it != shots.end();) {
      // A paused one-shot is kept so UnPause can resume it; one that is neither playing nor paused
      // has finished and is deleted.
      if (IsPlayingVoice(it->voice) || [&] {
            ALint state = AL_STOPPED;
            alGetSourcei(it->voice, AL_SOURCE_STATE, &state);
            return state == AL_PAUSED;
          }()) {
        source->Apply(it->voice, it->volumeScale);
        ++it;
      } else {
        alDeleteSources(1, &it->voice);
        it = shots.erase(it);
      }
    }
  }
  AudioInternal::PruneBuffers();
}

void AudioSource::ReleaseAllVoices() {
  for (AudioSource* source : Sounds().sources) {
    if (source->m_voice != 0) alDeleteSources(1, &source->m_voice);
    // Zero makes Voice() create a fresh voice in the next context, as the old id dies with this
    // one.
    source->m_voice = 0;
    for (const OneShot& shot : source->m_oneShots) alDeleteSources(1, &shot.voice);
    source->m_oneShots.clear();
  }
}

// Disabling the newest listener hands over to the one enabled before it, since OnDisable removes
// just that entry.
AudioListener* AudioListener::Current() {
  auto& listeners = Sounds().listeners;
  return listeners.empty() ? nullptr : listeners.back();
}

float AudioListener::volume() {
  return Sounds().masterVolume;
}

// Clamped to 0..1, so a value of 1.5 is stored as 1. Voices pick it up at their next Apply.
void AudioListener::SetVolume(float value) {
  Sounds().masterVolume = std::clamp(value, 0.0f, 1.0f);
}

bool AudioListener::pause() {
  return Sounds().paused;
}

void AudioListener::SetPause(bool paused) {
  Sounds().paused = paused;
}

void AudioListener::OnEnable() {
  Sounds().listeners.push_back(this);
}

void AudioListener::OnDisable() {
  std::erase(Sounds().listeners, this);
}

}  // namespace Engine
