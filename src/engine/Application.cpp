/*
 * Holds the operations on the process-wide state that do more than store a value: moving the
 * settings folder, recording and routing URL requests, and restoring defaults. The quit request is
 * an atomic flag that stays set until it is cleared; setting it stops nothing by itself, so the
 * loop has to poll it.
 */
#include "engine/Application.h"

#include <atomic>

#include "engine/Console.h"
#include "engine/PersistentSettings.h"

namespace Engine {

namespace {
std::atomic<bool> g_quitRequested{false};
}

const char* RuntimePlatformName(RuntimePlatform platform) {
  switch (platform) {
    case RuntimePlatform::Android:
      return "Android";
    case RuntimePlatform::IPhonePlayer:
      return "IPhonePlayer";
    case RuntimePlatform::WindowsPlayer:
      return "WindowsPlayer";
    case RuntimePlatform::OSXPlayer:
      return "OSXPlayer";
    case RuntimePlatform::WebGLPlayer:
      return "WebGLPlayer";
    case RuntimePlatform::LinuxPlayer:
      return "LinuxPlayer";
    case RuntimePlatform::WindowsEditor:
      return "WindowsEditor";
    case RuntimePlatform::OSXEditor:
      return "OSXEditor";
    case RuntimePlatform::LinuxEditor:
      return "LinuxEditor";
  }
  // Reached only by a value outside the enumerators, for example one cast from an integer.
  return "LinuxPlayer";
}

bool Application::isEditor() {
  // The answer follows the stored platform, which SetPlatform can change, not the machine the
  // process runs on.
  return s_platform == RuntimePlatform::WindowsEditor || s_platform == RuntimePlatform::OSXEditor ||
         s_platform == RuntimePlatform::LinuxEditor;
}

bool Application::isMobilePlatform() {
  return s_platform == RuntimePlatform::Android || s_platform == RuntimePlatform::IPhonePlayer;
}

void Application::SetPersistentDataPath(std::string path) {
  s_persistentDataPath = std::move(path);
  // The settings store lives in this folder; the next access opens the one at the new place.
  PersistentSettings::Close();
}

void Application::Quit() {
  g_quitRequested.store(true);
}
bool Application::IsQuitRequested() {
  return g_quitRequested.load();
}
void Application::ClearQuitRequest() {
  g_quitRequested.store(false);
}

void Application::OpenURL(const std::string& url) {
  // Recorded before the handler runs, so the URL is already in OpenedUrls when the handler looks
  // there, and stays there if it throws.
  s_openedUrls.push_back(url);
  if (s_urlHandler) {
    s_urlHandler(url);
  } else {
    Console::Log("open url: " + url);
  }
}

void Application::SetUrlHandler(UrlHandler handler) {
  s_urlHandler = std::move(handler);
}

// Also resets the sleep timeout of Screen and the sync flag of Physics, but leaves the paths,
// version, identifier, screen size and dpi as they were last set.
void Application::Reset() {
  s_platform = RuntimePlatform::LinuxPlayer;
  s_playing = true;
  s_reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
  s_targetFrameRate = -1;
  s_urlHandler = nullptr;
  s_openedUrls.clear();
  ClearQuitRequest();
  Screen::SetSleepTimeout(Screen::SystemSetting);
  Physics::SetAutoSyncTransforms(true);
}

}  // namespace Engine
