#include "update/ResStaging.h"

#include <filesystem>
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

// Renames every named file still in the staging folder over its namesake in the external folder (a name
// moved by an earlier, killed attempt is no longer there), then removes what the update left behind.
bool MoveStaged(const std::vector<std::string>& names, std::string& error) {
  const std::string staging = StagingFolder();
  const std::string external = ResInstall::ExternalFolder();
  std::error_code ec;
  fs::create_directories(external, ec);
  for (const std::string& name : names) {
    if (!ResInstall::IsPlainFileName(name)) continue;
    if (!fs::exists(staging + name, ec)) continue;
    fs::rename(staging + name, external + name, ec);
    if (ec) {
      error = fmt::format("cannot move {0} into {1}: {2}", staging + name, external, ec.message());
      return false;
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

}  // namespace

std::string StagingFolder() {
  return VersionFolderBase() + ".staging/";
}

std::string CommitRecordPath() {
  return VersionFolderBase() + ".commit";
}

bool Stage(const std::string& name, std::span<const std::uint8_t> bytes, std::string& error) {
  const std::string folder = StagingFolder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  return ResInstall::InstallFile(folder + name, bytes, error);
}

bool IsStaged(const std::string& name, std::int64_t size) {
  std::error_code ec;
  const auto staged = fs::file_size(StagingFolder() + name, ec);
  return !ec && static_cast<std::int64_t>(staged) == size;
}

bool Commit(const std::vector<std::string>& names, std::string& error) {
  // A rename cannot put a file where a folder stands: find that before the record decides the new version,
  // so the old one stays whole.
  const std::string external = ResInstall::ExternalFolder();
  for (const std::string& name : names) {
    std::error_code ec;
    if (fs::is_directory(external + name, ec)) {
      error = fmt::format("a folder stands where {0} goes", external + name);
      return false;
    }
  }
  AssetBundleMD5Infos record;
  for (const std::string& name : names) record.AddAssetBundleMD5(name, "", 0);
  if (!ResInstall::InstallChecksumList(CommitRecordPath(), record, error)) return false;
  return MoveStaged(names, error);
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
  if (!MoveStaged(names, error)) Engine::Console::Error("Finish resource update failed, err:" + error);
}

void Discard() {
  std::error_code ec;
  fs::remove(CommitRecordPath(), ec);
  fs::remove_all(StagingFolder(), ec);
}

}  // namespace HarlGame::ResStaging
