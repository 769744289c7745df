/*
 * Owns the single OpenAL device and context and decides who drives the mix. Open picks the mode
 * and installs a frame step that refreshes the sources and then, except in Device mode, renders
 * the elapsed time through a loopback device. All of it works on one process-wide OutputState, in
 * which an open output may still have no device until EnsureOpen is called for a voice. Close
 * releases voices and buffers before the context they belong to.
 */
#include "engine/audio/AudioOutput.h"

#include <al.h>
#include <alc.h>
#include <alext.h>
#include <sndfile.h>

#include <vector>

#include "engine/FrameLoop.h"
#include "engine/Time.h"
#include "engine/audio/AudioBuffers.h"
#include "engine/audio/AudioSource.h"

namespace Engine {

namespace {

// `open` and `device` are separate facts: open with a null device is None still waiting for its
// first voice. `render` is looked up by OpenLoopback, so it is usable only in the modes that
// render here.
struct OutputState {
  bool open = false;
  // None opens its loopback device with the first voice: until then the mix is silence, so only the
  // rendered count advances, and a run that plays nothing never starts the audio library.
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  AudioOutputMode mode = AudioOutputMode::None;
  std::string capturePath;
  SNDFILE* capture = nullptr;
  AudioConfiguration configuration;
  std::int64_t rendered = 0;
  double owed = 0.0;  // sample frames of elapsed time not rendered yet
  LPALCRENDERSAMPLESSOFT render = nullptr;
  std::vector<ALshort> scratch;
};

OutputState& State() {
  static OutputState state;
  return state;
}

// The one place that maps the speaker mode to a channel count. The loopback format, the scratch
// buffer and the capture file must agree on it, or samples would be misread.
int Channels(const AudioConfiguration& configuration) {
  return configuration.speakerMode == AudioSpeakerMode::Mono ? 1 : 2;
}

// On failure the device may be left open without a context; OpenMixer cleans up through
// CloseDevice.
bool OpenLoopback(OutputState& state, std::string& error) {
  // Loopback is an extension, so its functions are fetched at run time and may be absent.
  auto open =
      reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  state.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (open == nullptr || state.render == nullptr) {
    error = "the OpenAL library cannot render to memory (no ALC_SOFT_loopback)";
    return false;
  }
  state.device = open(nullptr);
  if (state.device == nullptr) {
    error = "cannot open a loopback audio device";
    return false;
  }
  // Key and value pairs ended by 0. A loopback device has no hardware format to follow, so
  // channels, sample type and rate are all given; ALC_SHORT_SOFT matches the ALshort scratch
  // buffer that Render fills.
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                               Channels(state.configuration) == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT,
                               ALC_FORMAT_TYPE_SOFT,
                               ALC_SHORT_SOFT,
                               ALC_FREQUENCY,
                               state.configuration.sampleRate,
                               ALC_HRTF_SOFT,
                               ALC_FALSE,
                               0};
  state.context = alcCreateContext(state.device, attributes);
  if (state.context == nullptr) {
    error = "the loopback audio device refuses the format";
    return false;
  }
  return true;
}

bool OpenDevice(OutputState& state, std::string& error) {
  state.device = alcOpenDevice(nullptr);
  if (state.device == nullptr) {
    error = "no audio output device";
    return false;
  }
  const ALCint attributes[] = {ALC_FREQUENCY, state.configuration.sampleRate, 0};
  state.context = alcCreateContext(state.device, attributes);
  if (state.context == nullptr) {
    error = "the audio output device refuses a context";
    return false;
  }
  return true;
}

// Also used after a partial open, hence the null tests. The order is fixed by OpenAL: a context
// must not be current when destroyed, and a device cannot be closed while it still has contexts.
void CloseDevice(OutputState& state) {
  alcMakeContextCurrent(nullptr);
  if (state.context != nullptr) alcDestroyContext(state.context);
  if (state.device != nullptr) alcCloseDevice(state.device);
  state.context = nullptr;
  state.device = nullptr;
}

// Opens the library's device for the state's mode and makes its context current.
bool OpenMixer(OutputState& state, std::string& error) {
  const bool opened =
      state.mode == AudioOutputMode::Device ? OpenDevice(state, error) : OpenLoopback(state, error);
  if (!opened) {
    CloseDevice(state);
    return false;
  }
  alcMakeContextCurrent(state.context);
  alDistanceModel(AL_NONE);  // sources compute their own attenuation (AudioSource.h)
  return true;
}

// One installation per process: the mix step after the late update, and a close on engine reset.
void InstallFrameStep() {
  // The static's initializer runs once, so opening the output repeatedly does not add a second mix
  // step.
  static const bool installed = [] {
    FrameLoop::InstallStage(
        FrameStage::Layout, "audio mix",
        [] {
          OutputState& state = State();
          if (!state.open) return;
          // Sources are refreshed before rendering, so the block mixed below uses this frame's
          // positions and gains.
          if (state.device != nullptr) AudioSource::UpdateAll();  // no voice exists before the device
          if (state.mode == AudioOutputMode::Device) return;
          // Only whole frames can be rendered, so the fraction is carried over. At 44100 Hz and
          // 1/144 s a frame adds 306.25: 306 are rendered and 0.25 stays owed, and about every
          // fourth frame renders 307. Dropping the fraction would let the audio fall behind the
          // game clock.
          state.owed += Time::unscaledDeltaTime() * state.configuration.sampleRate;
          const auto frames = static_cast<std::int64_t>(state.owed);
          state.owed -= static_cast<double>(frames);
          AudioOutput::Render(frames);
        },
        [] { AudioOutput::Close(); });
    return true;
  }();
  (void)installed;
}

}  // namespace

bool AudioOutput::Open(AudioOutputMode mode, const std::string& capturePath, std::string& error) {
  Close();
  OutputState& state = State();
  InstallFrameStep();
  state.mode = mode;
  state.capturePath = capturePath;
  // None skips the mixer here and leaves the device null; EnsureOpen creates it later.
  if (mode != AudioOutputMode::None && !OpenMixer(state, error)) return false;
  if (mode == AudioOutputMode::Capture) {
    SF_INFO info{};
    info.samplerate = state.configuration.sampleRate;
    info.channels = Channels(state.configuration);
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    state.capture = sf_open(capturePath.c_str(), SFM_WRITE, &info);
    if (state.capture == nullptr) {
      error = "cannot write '" + capturePath + "': " + sf_strerror(nullptr);
      // Close() above already cleared `open`, so releasing the mixer is enough to leave nothing
      // open.
      CloseDevice(state);
      return false;
    }
  }
  state.rendered = 0;
  state.owed = 0.0;
  state.open = true;
  return true;
}

// Does nothing when already closed, so Open can call it unconditionally. Without a device there
// are no voices or capture file to release.
void AudioOutput::Close() {
  OutputState& state = State();
  if (!state.open) return;
  state.open = false;
  if (state.device == nullptr) return;
  // Deleting OpenAL sources needs their context, so this must come before CloseDevice.
  AudioSource::ReleaseAllVoices();
  AudioInternal::ForgetBuffers();
  if (state.capture != nullptr) sf_close(state.capture);
  state.capture = nullptr;
  CloseDevice(state);
}

bool AudioOutput::IsOpen() {
  return State().open;
}

AudioOutputMode AudioOutput::Mode() {
  return State().mode;
}

// Called by AudioSource before it creates a voice. It first opens None if nothing is open, then
// gives a None output its loopback device; an output that already has a device is left alone.
void AudioOutput::EnsureOpen() {
  std::string error;
  if (!IsOpen()) Open(AudioOutputMode::None, {}, error);
  OutputState& state = State();
  if (state.open && state.device == nullptr) OpenMixer(state, error);
}

// Advances the mix by exactly `frames`, in blocks of at most 4096 so the scratch buffer stays
// small: 10000 frames are rendered as 4096, 4096 and 1808.
void AudioOutput::Render(std::int64_t frames) {
  OutputState& state = State();
  if (!state.open || state.mode == AudioOutputMode::Device || frames <= 0) return;
  if (state.device == nullptr) {  // None before its first voice: silence, nowhere to go
    state.rendered += frames;
    return;
  }
  const int channels = Channels(state.configuration);
  constexpr std::int64_t kBlock = 4096;
  state.scratch.resize(static_cast<std::size_t>(kBlock * channels));
  for (std::int64_t left = frames; left > 0;) {
    const std::int64_t block = std::min(left, kBlock);
    state.render(state.device, state.scratch.data(), static_cast<ALCsizei>(block));
    if (state.capture != nullptr) sf_writef_short(state.capture, state.scratch.data(), block);
    left -= block;
  }
  state.rendered += frames;
}

std::int64_t AudioOutput::RenderedFrames() {
  return State().rendered;
}

const AudioConfiguration& AudioOutput::Configuration() {
  return State().configuration;
}

// While closed, the configuration is just stored for the next Open. While open, the device is
// rebuilt, since rate and channels are fixed when the context is created, and the rendered count
// restarts at 0.
bool AudioOutput::Reset(const AudioConfiguration& configuration) {
  OutputState& state = State();
  const bool wasOpen = IsOpen();
  state.configuration = configuration;
  if (!wasOpen) return true;
  std::string error;
  return Open(state.mode, state.capturePath, error);
}

// For example, 88200 rendered frames at 44100 Hz give 2.0 seconds.
double AudioSettings::dspTime() {
  return static_cast<double>(AudioOutput::RenderedFrames()) / AudioOutput::Configuration().sampleRate;
}

}  // namespace Engine
