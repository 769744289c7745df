#pragma once
// A sound in the scene: plays a clip (looping or once), with volume, pitch, pause and a playback position,
// plus any number of one-shot voices. The heard gain is
//   volume * ((1 - spatialBlend) + spatialBlend * attenuation(distance to the listener)),
// and a 3D share pans the sound by its direction from the listener. Attenuation by rolloff mode:
//   Logarithmic  min / distance beyond minDistance (1 closer), held at its maxDistance value beyond it;
//   Linear       1 at minDistance falling straight to 0 at maxDistance.
// Positions are taken each frame after the late update. Main thread only.
#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/assets/AudioClip.h"

namespace Engine {

enum class AudioRolloffMode { Logarithmic, Linear };

class AudioSource final : public Behaviour {
 public:
  ~AudioSource() override;
  const char* TypeName() const override { return "AudioSource"; }

  AudioClip* clip() const { return m_clip.Get(); }
  void SetClip(AudioClip* clip);

  void Play();
  void Stop();  // the clip and every one-shot
  void Pause();
  void UnPause();
  // Plays the clip once on its own voice, over whatever the source plays; Stop ends it too.
  void PlayOneShot(AudioClip* clip, float volumeScale = 1.0f);
  bool isPlaying() const;

  // Seconds into the clip.
  float time() const;
  void SetTime(float seconds);

  bool loop = false;
  bool mute = false;
  bool playOnAwake = true;
  float volume = 1.0f;
  float pitch = 1.0f;
  float spatialBlend = 0.0f;  // 0 2D, 1 3D
  AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;
  float minDistance = 1.0f;
  float maxDistance = 500.0f;

  // The gain the source is heard with at that distance (before mute).
  float GainAt(float distance) const;

  // Brings every playing source's gain and place up to date (the frame loop's audio step).
  static void UpdateAll();
  // Drops every source's OpenAL voices (the output is closing and takes them with it).
  static void ReleaseAllVoices();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Object;
  AudioSource() = default;
  unsigned Voice();  // the source's own OpenAL source, made on first use
  void Apply(unsigned voice, float gainScale) const;

  Handle<AudioClip> m_clip;
  unsigned m_voice = 0;
  struct OneShot {
    unsigned voice;
    float volumeScale;
  };
  std::vector<OneShot> m_oneShots;
};

// Where the scene is heard from; the most recently enabled listener is the one in use (none: the origin,
// looking along +z).
class AudioListener final : public Behaviour {
 public:
  const char* TypeName() const override { return "AudioListener"; }
  static AudioListener* Current();
  // Master gain of everything heard.
  static float volume();
  static void SetVolume(float volume);
  static bool pause();
  static void SetPause(bool paused);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Object;
  AudioListener() = default;
};

}  // namespace Engine
