#include "update/ResStaging.h"

#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "assets/AssetBundleMD5Infos.h"
#include "assets/AssetBundleManager.h"
#include "assets/Utility.h"
#include "core/FileUtil.h"
#include "engine/Application.h"
#include "engine/Console.h"
#include "engine/Errors.h"
#include "update/ResInstall.h"

namespace HarlGame::ResStaging {
namespace {

namespace fs = std::filesystem;
using AssetBundles::AssetBundleManager;
using AssetBundles::AssetBundleMD5Infos;

std::string VersionFolderBase() {
  return Engine::Application::persistentDataPath() + "/" +
         AssetBundles::Utility::GetPlatformName().value_or(std::string());
}

std::string ProgressListPath() {
  return ResInstall::ExternalFolder() + std::string(AssetBundleManager::kAssetbundleMD5TempFileName);
}

std::string WithoutSlash(const std::string& folder) {
  return folder.substr(0, folder.size() - 1);
}

// Renames every named file still in the staging folder over its namesake in the external folder (a name
// moved by an earlier, killed attempt is no longer there; after an exchange no staging folder is), then
// removes what the update left behind.
bool MoveStaged(const std::vector<std::string>& names, std::string& error) {
  const std::string staging = StagingFolder();
  const std::string external = ResInstall::ExternalFolder();
  std::error_code ec;
  fs::create_directories(external, ec);
  if (fs::exists(staging, ec)) {
    for (const std::string& name : names) {
      if (!ResInstall::IsPlainFileName(name)) continue;
      if (!fs::exists(staging + name, ec)) continue;
      fs::rename(staging + name, external + name, ec);
      if (ec) {
        error = fmt::format("cannot move {0} into {1}: {2}", staging + name, external, ec.message());
        return false;
      }
    }
  }
  fs::remove(ProgressListPath(), ec);
  if (ec) {
    error = fmt::format("cannot delete {0}: {1}", ProgressListPath(), ec.message());
    return false;
  }
  // The record goes before the folder: without it, a leftover staging folder is only an unfinished
  // download, which the next one overwrites.
  fs::remove(CommitRecordPath(), ec);
  if (ec) {
    error = fmt::format("cannot delete {0}: {1}", CommitRecordPath(), ec.message());
    return false;
  }
  fs::remove_all(staging, ec);
  return true;
}

// Finishes a decided commit from whatever step it had reached: an exchange cut after the external folder
// became ".old" gets it back (and the staged files are then moved one by one); after a whole exchange
// ".old" is the old version, deleted; then whatever is still staged is moved.
bool FinishCommit(const std::vector<std::string>& names, std::string& error) {
  const std::string old = WithoutSlash(OldVersionFolder());
  const std::string external = WithoutSlash(ResInstall::ExternalFolder());
  std::error_code ec;
  if (fs::exists(old, ec) && !fs::exists(external, ec)) {
    fs::rename(old, external, ec);
    if (ec) {
      error = fmt::format("cannot put {0} back as {1}: {2}", old, external, ec.message());
      return false;
    }
  }
  fs::remove_all(old, ec);
  if (ec) {
    error = fmt::format("cannot delete {0}: {1}", old, ec.message());
    return false;
  }
  return MoveStaged(names, error);
}

// What the external folder holds besides the moved names and the progress list: the files that stay, or
// none when one of them cannot be linked (not a file). Also finds a folder standing where a moved name
// goes, which a rename cannot replace by a file (`blocked`). One listing of the folder.
struct Staying {
  std::optional<std::vector<std::string>> files;
  std::string blocked;
};
Staying ListStaying(const std::set<std::string>& moved) {
  Staying staying;
  staying.files.emplace();
  std::error_code ec;
  for (fs::directory_iterator it(ResInstall::ExternalFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (moved.contains(name)) {
      std::error_code typeError;
      if (it->is_directory(typeError)) staying.blocked = ResInstall::ExternalFolder() + name;
    } else if (name != AssetBundleManager::kAssetbundleMD5TempFileName) {
      std::error_code typeError;
      if (!it->is_regular_file(typeError)) staying.files.reset();
      if (staying.files) staying.files->push_back(name);
    }
  }
  if (ec && ec != std::errc::no_such_file_or_directory) staying.files.reset();
  return staying;
}

// Makes the staging folder the whole new version (only the moved names, plus links to the files that
// stay) and exchanges it for the external folder. Any failure leaves a state FinishCommit completes.
bool Exchange(const std::set<std::string>& moved, const std::vector<std::string>& stay, std::string& error) {
  const std::string staging = StagingFolder();
  const std::string external = ResInstall::ExternalFolder();
  const std::string old = WithoutSlash(OldVersionFolder());
  const auto failed = [&error](const std::string& what, const std::error_code& ec) {
    error = what + ": " + ec.message();
    return false;
  };
  std::error_code ec;
  fs::remove_all(old, ec);
  if (ec) return failed("cannot delete " + old, ec);
  // Files a download wrote and never recorded are not part of the new version.
  std::vector<fs::path> unrecorded;
  for (fs::directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec))
    if (!moved.contains(it->path().filename().string())) unrecorded.push_back(it->path());
  if (ec) return failed("cannot list " + staging, ec);
  for (const fs::path& path : unrecorded) {
    fs::remove_all(path, ec);
    if (ec) return failed("cannot delete " + path.string(), ec);
  }
  for (const std::string& name : stay) {
    fs::create_hard_link(external + name, staging + name, ec);
    if (ec) return failed(std::string("cannot link ").append(external).append(name), ec);
  }
  if (fs::exists(WithoutSlash(external), ec)) {
    fs::rename(WithoutSlash(external), old, ec);
    if (ec) return failed("cannot rename " + external, ec);
  }
  fs::rename(WithoutSlash(staging), WithoutSlash(external), ec);
  if (ec) return failed("cannot rename " + staging, ec);
  fs::remove_all(old, ec);
  return true;
}

}  // namespace

std::string StagingFolder() {
  return VersionFolderBase() + ".staging/";
}

std::string CommitRecordPath() {
  return VersionFolderBase() + ".commit";
}

std::string OldVersionFolder() {
  return VersionFolderBase() + ".old/";
}

bool MakeStagingFolder() {
  return FileUtil::CreateDir(WithoutSlash(StagingFolder()));
}

bool Stage(const std::string& name, std::span<const std::uint8_t> bytes, std::string& error) {
  MakeStagingFolder();  // a failure shows in the write
  return ResInstall::WriteFile(StagingFolder() + name, bytes, error);
}

bool IsStaged(const std::string& name, std::int64_t size) {
  std::error_code ec;
  const auto staged = fs::file_size(StagingFolder() + name, ec);
  return !ec && static_cast<std::int64_t>(staged) == size;
}

bool Commit(const std::vector<std::string>& names, std::string& error) {
  const std::set<std::string> moved(names.begin(), names.end());
  const Staying staying = ListStaying(moved);
  // Found before the record decides the new version, so the old one stays whole.
  if (!staying.blocked.empty()) {
    error = fmt::format("a folder stands where {0} goes", staying.blocked);
    return false;
  }
  AssetBundleMD5Infos record;
  for (const std::string& name : names) record.AddAssetBundleMD5(name, "", 0);
  if (!ResInstall::InstallChecksumList(CommitRecordPath(), record, error)) return false;
  // An exchange that cannot be made falls back on moving the files one by one, from wherever it stopped.
  std::string exchangeError;
  if (staying.files && staying.files->size() < names.size() && Exchange(moved, *staying.files, exchangeError))
    return MoveStaged(names, error);
  return FinishCommit(names, error);
}

void FinishPendingCommit() {
  const std::string path = CommitRecordPath();
  if (!FileUtil::IsFileExist(path)) return;
  std::vector<std::string> names;
  const auto bytes = FileUtil::ReadFile(path);
  try {
    if (bytes) names = AssetBundleMD5Infos(*bytes).m_AssetBundleMD5.Keys();
  } catch (const Engine::Error& e) {
    Engine::Console::Error(fmt::format("Read update commit record {0} failed, err:{1}", path, e.what()));
    return;
  }
  Engine::Console::Log(fmt::format("Finishing the resource update left unfinished: {0} files", names.size()));
  std::string error;
  if (!FinishCommit(names, error)) Engine::Console::Error("Finish resource update failed, err:" + error);
}

void Discard() {
  std::error_code ec;
  fs::remove(CommitRecordPath(), ec);
  fs::remove_all(StagingFolder(), ec);
  fs::remove_all(OldVersionFolder(), ec);
}

}  // namespace HarlGame::ResStaging
