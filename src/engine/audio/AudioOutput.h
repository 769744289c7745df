#pragma once
// Where the mix goes. OpenAL Soft mixes every playing source:
//   Device   the system's output device; OpenAL mixes on its own thread, in real time;
//   None     nothing is heard, but the mix is rendered once per frame for the frame's unscaled time, so
//            playback positions advance with the game clock;
//   Capture  as None, and every rendered sample is appended to a 16-bit stereo WAV file (closed, and so
//            complete, by Close()).
// None and Capture render on the main thread through a loopback device, so a capture holds exactly the
// frames' time whatever the wall clock did. The first source to play opens None when nothing is open.
// None starts the library with its first voice: a run that plays nothing never opens a device.
// Main thread only.
#include <cstdint>
#include <string>

namespace Engine {

enum class AudioOutputMode { None, Device, Capture };

enum class AudioSpeakerMode { Mono, Stereo };

struct AudioConfiguration {
  int sampleRate = 44100;
  AudioSpeakerMode speakerMode = AudioSpeakerMode::Stereo;
  int dspBufferSize = 1024;
  int numRealVoices = 32;
  int numVirtualVoices = 512;
};

class AudioOutput {
 public:
  // Closes what is open first. False (with the reason in `error`) when the output cannot be opened;
  // nothing is open then.
  static bool Open(AudioOutputMode mode, const std::string& capturePath, std::string& error);
  static void Close();
  static bool IsOpen();
  static AudioOutputMode Mode();
  // Opens None when nothing is open.
  static void EnsureOpen();

  // Renders `frames` sample frames now (None and Capture); the frame loop calls it with the frame's time.
  static void Render(std::int64_t frames);
  // Sample frames rendered since the output was opened.
  static std::int64_t RenderedFrames();

  static const AudioConfiguration& Configuration();
  // Reopens the output with the new configuration (same mode and file). False when that fails.
  static bool Reset(const AudioConfiguration& configuration);
};

class AudioSettings {
 public:
  static int outputSampleRate() { return AudioOutput::Configuration().sampleRate; }
  static AudioSpeakerMode speakerMode() { return AudioOutput::Configuration().speakerMode; }
  // Seconds of audio mixed since the output opened.
  static double dspTime();
  static AudioConfiguration GetConfiguration() { return AudioOutput::Configuration(); }
  static bool Reset(const AudioConfiguration& configuration) { return AudioOutput::Reset(configuration); }
};

}  // namespace Engine
