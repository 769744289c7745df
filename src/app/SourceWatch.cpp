/*
 * Polls two folders from a frame step and passes on changes that have settled. FolderChanges
 * compares each scan with the last reported state and with the previous look; SourceWatch sends
 * the results to the Lua environment or the asset folder.
 */
#include "app/SourceWatch.h"

#include "assets/SourceAssetFolder.h"
#include "engine/FrameLoop.h"
#include "lua/LuaApp.h"

namespace HarlHost {

namespace {
namespace fs = std::filesystem;
constexpr auto kLookInterval = std::chrono::milliseconds(50);
}  // namespace

FolderChanges::FolderChanges(fs::path root) : m_root(std::move(root)) {
  // The first scan is the baseline, so files already present are not reported.
  m_settled = Scan();
  m_lastSeen = m_settled;
}

FolderChanges::Snapshot FolderChanges::Scan() const {
  Snapshot snapshot;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(m_root, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code fileError;
    if (!it->is_regular_file(fileError)) continue;
    Signature signature{it->file_size(fileError), it->last_write_time(fileError)};
    if (fileError) continue;  // gone between the listing and the look
    snapshot.emplace(it->path().lexically_relative(m_root).generic_string(), signature);
  }
  return snapshot;
}

std::vector<std::string> FolderChanges::Look() {
  Snapshot current = Scan();
  std::vector<std::string> changes;
  for (const auto& [path, signature] : current) {
    const auto settled = m_settled.find(path);
    const auto seen = m_lastSeen.find(path);
    const bool differs = settled == m_settled.end() || !(settled->second == signature);
    const bool steady = seen != m_lastSeen.end() && seen->second == signature;
    // A file settled at 10 bytes and now seen at 12 differs but is not steady; if the next look
    // finds the same size and time, it is reported and becomes the settled state.
    if (differs && steady) {
      changes.push_back(path);
      m_settled[path] = signature;
    }
  }
  for (auto it = m_settled.begin(); it != m_settled.end();) {
    // A file must be missing from two looks in a row, so one that is deleted and quickly written
    // anew does not count as removed.
    if (!current.contains(it->first) && !m_lastSeen.contains(it->first)) {
      changes.push_back(it->first);
      it = m_settled.erase(it);
    } else {
      ++it;
    }
  }
  m_lastSeen = std::move(current);
  return changes;
}

SourceWatch::SourceWatch(fs::path scripts, fs::path assets)
    : m_scriptsRoot(scripts), m_scripts(std::move(scripts)), m_assets(std::move(assets)) {}

void SourceWatch::Start() {
  // The step keeps this object's address, so the object must outlive the frame loop.
  Engine::FrameLoop::AddEarlyFrameStep("source watch", [this] { Step(); });
}

void SourceWatch::Step() {
  const auto now = std::chrono::steady_clock::now();
  if (now < m_nextLook) return;
  m_nextLook = now + kLookInterval;
  // Before the Lua environment exists there is nothing loaded to replace; a removed script is not loaded.
  const auto scripts = m_scripts.Look();
  if (HarlGame::LuaApp::HasInstance()) {
    for (const std::string& script : scripts) {
      std::error_code ec;
      if (script.ends_with(".lua") && fs::is_regular_file(m_scriptsRoot / script, ec))
        HarlGame::LuaApp::instance().ReloadScript(script);
    }
  }
  if (const auto assets = m_assets.Look(); !assets.empty()) {
    HarlGame::AssetBundles::SourceAssetFolder::SourcesChanged(assets);
  }
}

}  // namespace HarlHost
