#pragma once
// Process-wide facts and switches of the running application: platform identity, folders, network
// reachability, version, frame pacing settings, quit and open-URL requests. Everything is settable so that
// the host executable (and tests) can describe the device it stands in for. Main thread only, except
// IsQuitRequested/RequestQuit which are safe from any thread (signal handlers use them).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class RuntimePlatform {
  Android,
  IPhonePlayer,
  WindowsPlayer,
  OSXPlayer,
  WebGLPlayer,
  LinuxPlayer,
  WindowsEditor,
  OSXEditor,
  LinuxEditor,
};

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

const char* RuntimePlatformName(RuntimePlatform platform);

class Application {
 public:
  static RuntimePlatform platform() { return s_platform; }
  static void SetPlatform(RuntimePlatform platform) { s_platform = platform; }
  static bool isEditor();
  static bool isMobilePlatform();
  // False only in an editor that is not playing; the host always plays.
  static bool isPlaying() { return s_playing; }
  static void SetPlaying(bool playing) { s_playing = playing; }

  static const std::string& dataPath() { return s_dataPath; }
  static const std::string& persistentDataPath() { return s_persistentDataPath; }
  static const std::string& streamingAssetsPath() { return s_streamingAssetsPath; }
  static void SetDataPath(std::string path) { s_dataPath = std::move(path); }
  static void SetPersistentDataPath(std::string path);
  static void SetStreamingAssetsPath(std::string path) { s_streamingAssetsPath = std::move(path); }

  static NetworkReachability internetReachability() { return s_reachability; }
  static void SetInternetReachability(NetworkReachability reachability) { s_reachability = reachability; }

  static const std::string& version() { return s_version; }
  static void SetVersion(std::string version) { s_version = std::move(version); }
  static const std::string& identifier() { return s_identifier; }
  static void SetIdentifier(std::string identifier) { s_identifier = std::move(identifier); }

  // Frames per second the loop paces to; -1 or 0 means as fast as possible.
  static int targetFrameRate() { return s_targetFrameRate; }
  static void SetTargetFrameRate(int fps) { s_targetFrameRate = fps; }

  // Asks the frame loop to quit after the current frame.
  static void Quit();
  static bool IsQuitRequested();
  static void ClearQuitRequest();

  // Opening a URL is the platform's job; the default handler writes a console line. Every call is recorded.
  using UrlHandler = std::function<void(const std::string&)>;
  static void OpenURL(const std::string& url);
  static void SetUrlHandler(UrlHandler handler);
  static const std::vector<std::string>& OpenedUrls() { return s_openedUrls; }

  // Back to the built-in defaults (test isolation).
  static void Reset();

 private:
  static inline RuntimePlatform s_platform = RuntimePlatform::LinuxPlayer;
  static inline bool s_playing = true;
  static inline std::string s_dataPath = ".";
  static inline std::string s_persistentDataPath = "./persistent";
  static inline std::string s_streamingAssetsPath = "./StreamingAssets";
  static inline NetworkReachability s_reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
  static inline std::string s_version = "1.0.0";
  static inline std::string s_identifier = "com.harlgame.host";
  static inline int s_targetFrameRate = -1;
  static inline UrlHandler s_urlHandler;
  static inline std::vector<std::string> s_openedUrls;
};

class Screen {
 public:
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;
  static int sleepTimeout() { return s_sleepTimeout; }
  static void SetSleepTimeout(int value) { s_sleepTimeout = value; }
  static int width() { return s_width; }
  static int height() { return s_height; }
  static void SetResolution(int width, int height) {
    s_width = width;
    s_height = height;
  }
  static float dpi() { return s_dpi; }
  static void SetDpi(float dpi) { s_dpi = dpi; }

 private:
  static inline int s_sleepTimeout = SystemSetting;
  static inline int s_width = 1280;
  static inline int s_height = 720;
  static inline float s_dpi = 96.0f;
};

class Physics {
 public:
  // Whether transform changes reach the physics scene automatically.
  static bool autoSyncTransforms() { return s_autoSyncTransforms; }
  static void SetAutoSyncTransforms(bool value) { s_autoSyncTransforms = value; }

 private:
  static inline bool s_autoSyncTransforms = true;
};

}  // namespace Engine
