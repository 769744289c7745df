#pragma once
// harlhost --watch: editor mode's loop of edit and see. Twice per tenth of a second of real time at most,
// the scripts folder and the source asset folder are compared with what they held before; a file whose
// size or modification time changed (or that came or went) counts once it has stayed the same for one
// look, so a file caught half written is taken when its writer is done. A changed script is reloaded in
// the running game (LuaApp::ReloadScript); changed source assets are imported again on their next load
// (SourceAssetFolder::SourcesChanged). Main thread only: the looks are a frame step.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace HarlHost {

class FolderChanges {
 public:
  explicit FolderChanges(std::filesystem::path root);
  // Paths relative to the root ("/"-separated) that changed, came or went since the last settled look.
  std::vector<std::string> Look();

 private:
  struct Signature {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    bool operator==(const Signature&) const = default;
  };
  using Snapshot = std::map<std::string, Signature>;
  Snapshot Scan() const;

  std::filesystem::path m_root;
  Snapshot m_settled;   // what the last reported changes left
  Snapshot m_lastSeen;  // the previous look
};

class SourceWatch {
 public:
  SourceWatch(std::filesystem::path scripts, std::filesystem::path assets);
  // Adds the frame step (once per run).
  void Start();

 private:
  void Step();

  std::filesystem::path m_scriptsRoot;
  FolderChanges m_scripts;
  FolderChanges m_assets;
  std::chrono::steady_clock::time_point m_nextLook;
};

}  // namespace HarlHost
