/*
 * Both installers take the same two steps, writing a temporary file and then handing it to Commit,
 * and differ only in who writes the bytes. A failure comes back as false with its text in error,
 * which success leaves unchanged.
 */
#include "update/ResInstall.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "assets/Utility.h"
#include "engine/Application.h"

namespace HarlGame::ResInstall {
namespace {

// Staying in the target's folder keeps the rename within one file system, where it can replace the
// old file in one step.
std::string TemporaryPath(const std::string& path) {
  return path + ".installing";
}

// Renames the finished temporary file over `path`; removes it when that fails.
bool Commit(const std::string& temporary, const std::string& path, std::string& error) {
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (!ec) return true;
  error = "cannot replace " + path + ": " + ec.message();
  // The message is already built, so reusing ec loses nothing; a failed removal goes unreported.
  std::filesystem::remove(temporary, ec);
  return false;
}

}  // namespace

std::string ExternalFolder() {
  // Without a platform name the middle part is empty and the path ends in "//".
  return Engine::Application::persistentDataPath() + "/" +
         AssetBundles::Utility::GetPlatformName().value_or(std::string()) + "/";
}

bool IsPlainFileName(std::string_view name) {
  // The explicit length 3 keeps the NUL in the set; as a plain C string it would end before it. So
  // "a/b" is refused, while "..a" passes.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool WriteFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  const bool opened = file.is_open();
  if (opened) {
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk may show only here; the stream must be tested
    // afterwards.
    file.close();
  }
  if (file) return true;
  error = "cannot write " + path + ": " + std::generic_category().message(errno);
  std::error_code ec;
  if (opened) std::filesystem::remove(path, ec);  // what stands there when it cannot be opened is not ours
  return false;
}

bool InstallFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error) {
  const std::string temporary = TemporaryPath(path);
  return WriteFile(temporary, bytes, error) && Commit(temporary, path, error);
}

bool InstallChecksumList(const std::string& path, const AssetBundles::AssetBundleMD5Infos& list,
                         std::string& error) {
  const std::string temporary = TemporaryPath(path);
  try {
    list.SerializeToFile(temporary);
  } catch (const std::exception& e) {
    // SerializeToFile reports failure by throwing, possibly with the file half written, so the
    // removal is done here.
    error = e.what();
    std::error_code ec;
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return Commit(temporary, path, error);
}

}  // namespace HarlGame::ResInstall
