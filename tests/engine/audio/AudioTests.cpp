// Clips decoded from real files, mixed by OpenAL and captured to a WAV file that the tests read back: the
// capture's length follows the game clock, a played clip is heard for its length, a 3D source is quieter
// by its rolloff, and positions advance with no output at all.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/audio/AudioDecoder.h"
#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioSource.h"
#include "support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using Engine::AudioOutput;
using Engine::AudioOutputMode;
using Engine::AudioSource;

class AudioTest : public TestSupport::EngineTest {
 protected:
  AudioTest() : folder(fs::temp_directory_path() / ("harl_audio_" + std::to_string(::getpid()))) {
    fs::create_directories(folder);
    Frame();  // the first frame has no elapsed time; from here each frame is 1/30 s
  }
  ~AudioTest() override {
    AudioOutput::Close();
    fs::remove_all(folder);
  }

  // A sine of `seconds` at 440 Hz and the amplitude, written as `format` (an SF_FORMAT_* pair).
  std::string WriteTone(const std::string& name, int format, double seconds, double amplitude) {
    const std::string path = (folder / name).string();
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> samples(static_cast<std::size_t>(seconds * 44100));
    for (std::size_t i = 0; i < samples.size(); ++i) {
      samples[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * 440 * double(i) / 44100));
    }
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    return path;
  }

  Engine::AudioClip* Tone(double seconds, double amplitude) {
    auto decoded =
        Engine::DecodeAudioFile(WriteTone("tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, seconds, amplitude));
    EXPECT_NE(decoded.clip, nullptr) << decoded.error;
    return decoded.clip;
  }

  std::string StartCapture(const std::string& name) {
    const std::string path = (folder / name).string();
    std::string error;
    EXPECT_TRUE(AudioOutput::Open(AudioOutputMode::Capture, path, error)) << error;
    return path;
  }

  struct Capture {
    int channels = 0;
    std::vector<float> samples;  // interleaved
    std::size_t Frames() const { return channels ? samples.size() / channels : 0; }
    // Root mean square over the frames [from, to) of every channel.
    double Rms(double fromSeconds, double toSeconds) const {
      const auto from = static_cast<std::size_t>(fromSeconds * 44100) * channels;
      const auto to = std::min(samples.size(), static_cast<std::size_t>(toSeconds * 44100) * channels);
      double sum = 0;
      for (std::size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
      return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
    }
  };

  static Capture Read(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    Capture capture;
    if (file == nullptr) return capture;
    EXPECT_EQ(info.samplerate, 44100);
    capture.channels = info.channels;
    capture.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, capture.samples.data(), info.frames);
    sf_close(file);
    return capture;
  }

  AudioSource* Source(const glm::vec3& position) {
    auto* object = Engine::GameObject::Create("speaker");
    object->GetTransform()->SetPosition(position);
    auto* source = object->AddComponent<AudioSource>();
    source->playOnAwake = false;
    return source;
  }

  fs::path folder;
};

TEST_F(AudioTest, DecodesTheFileKindsAndRejectsOthers) {
  struct Case {
    const char* name;
    int format;
  };
  for (const Case& c :
       {Case{"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16}, Case{"a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        Case{"a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS}}) {
    SCOPED_TRACE(c.name);
    auto decoded = Engine::DecodeAudioFile(WriteTone(c.name, c.format, 0.25, 0.5));
    ASSERT_NE(decoded.clip, nullptr) << decoded.error;
    EXPECT_EQ(decoded.clip->channels(), 1);
    EXPECT_EQ(decoded.clip->frequency(), 44100);
    EXPECT_NEAR(decoded.clip->length(), 0.25f, 1e-3f);
    std::vector<float> peak(100);
    ASSERT_TRUE(decoded.clip->GetData(peak, 20));  // 440 Hz: a quarter period is 25 samples
    EXPECT_NEAR(peak[5], 0.5f, 0.05f);
  }
  const std::vector<std::uint8_t> junk(200, 7);
  auto failed = Engine::DecodeAudioClip("junk", junk);
  EXPECT_EQ(failed.clip, nullptr);
  EXPECT_NE(failed.error.find("junk"), std::string::npos);
}

TEST_F(AudioTest, ACapturedPlayHoldsTheClipForItsLengthThenSilence) {
  const std::string path = StartCapture("played.wav");
  Engine::AudioClip* clip = Tone(0.5, 0.5);
  AudioSource* source = Source({0, 0, 0});
  source->SetClip(clip);
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  Frames(12);  // 0.4 s
  EXPECT_NEAR(source->time(), 0.4f, 0.03f);
  Frames(18);  // to 1 s
  EXPECT_FALSE(source->isPlaying());
  AudioOutput::Close();

  const Capture capture = Read(path);
  EXPECT_NEAR(double(capture.Frames()), 44100.0, 2.0);  // the game clock's second, not the wall clock's
  // A sine of amplitude 0.5 has an RMS of 0.354; a centred 2D source is heard at that on each channel
  // up to the panning law, so the test checks a band and the silence after the clip.
  EXPECT_GT(capture.Rms(0.05, 0.45), 0.15);
  EXPECT_LT(capture.Rms(0.05, 0.45), 0.40);
  EXPECT_LT(capture.Rms(0.6, 1.0), 1e-4);
}

TEST_F(AudioTest, A3DSourceIsQuieterByItsRolloff) {
  auto* listener = Engine::GameObject::Create("ears")->AddComponent<Engine::AudioListener>();
  listener->GetTransform()->SetPosition({10, 0, 0});
  Engine::AudioClip* clip = Tone(0.5, 0.5);
  const auto heardAt = [&](float distance, const char* name) {
    const std::string path = StartCapture(name);
    AudioSource* source = Source({10, 0, distance});  // straight ahead of the listener
    source->spatialBlend = 1.0f;
    source->rolloffMode = Engine::AudioRolloffMode::Linear;
    source->minDistance = 1.0f;
    source->maxDistance = 11.0f;
    source->SetClip(clip);
    source->Play();
    Frames(15);
    AudioOutput::Close();
    Engine::Object::DestroyImmediate(source->GetGameObject());
    return Read(path).Rms(0.1, 0.45);
  };
  const double nearRms = heardAt(1.0f, "near.wav");
  const double farRms = heardAt(6.0f, "far.wav");  // linear: half way from min to max
  ASSERT_GT(nearRms, 0.1);
  EXPECT_NEAR(farRms / nearRms, 0.5, 0.03);

  AudioSource* probe = Source({0, 0, 0});
  probe->spatialBlend = 0.5f;
  probe->minDistance = 2.0f;
  EXPECT_FLOAT_EQ(probe->GainAt(8.0f), 0.5f + 0.5f * 0.25f);  // logarithmic: min / distance
  EXPECT_FLOAT_EQ(probe->GainAt(1.0f), 1.0f);
}

TEST_F(AudioTest, WithoutOutputPlaybackStillAdvancesAndOneShotsEnd) {
  Engine::AudioClip* clip = Tone(0.5, 0.5);
  AudioSource* source = Source({0, 0, 0});
  source->SetClip(clip);
  source->loop = true;
  source->Play();  // opens the silent output
  EXPECT_EQ(AudioOutput::Mode(), AudioOutputMode::None);
  Frames(21);  // 0.7 s into a looping 0.5 s clip
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 0.2f, 0.03f);
  source->Pause();
  Frames(3);
  EXPECT_NEAR(source->time(), 0.2f, 0.03f);
  source->UnPause();
  source->Stop();
  source->PlayOneShot(clip, 0.5f);
  EXPECT_TRUE(source->isPlaying());
  Frames(20);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_NEAR(Engine::AudioSettings::dspTime(), 44.0 / 30.0, 1e-3);
}

// The silent output the host opens keeps the game clock from its opening, before anything plays and after.
TEST_F(AudioTest, ASilentOutputCountsItsTimeBeforeAndAfterTheFirstPlay) {
  std::string error;
  ASSERT_TRUE(AudioOutput::Open(AudioOutputMode::None, {}, error)) << error;
  Frames(9);
  EXPECT_NEAR(Engine::AudioSettings::dspTime(), 9.0 / 30.0, 1e-3);
  AudioSource* source = Source({0, 0, 0});
  source->SetClip(Tone(0.5, 0.5));
  source->loop = true;
  source->Play();
  EXPECT_EQ(AudioOutput::Mode(), AudioOutputMode::None);
  Frames(21);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 0.2f, 0.03f);
  EXPECT_NEAR(Engine::AudioSettings::dspTime(), 1.0, 1e-3);
  AudioOutput::Close();
  EXPECT_FALSE(AudioOutput::IsOpen());
  EXPECT_FALSE(source->isPlaying());
}

}  // namespace
