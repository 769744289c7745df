#pragma once
// Whole-file reads and writes and folder helpers on the device's own file system (ordinary paths only).
// No operation lets an error reach its caller: reads report by nullopt plus an error text, writes, tests and
// folder operations by false, DeleteFile by nothing. Text is UTF-8 both ways; written text has no
// byte-order mark, and a byte-order mark read stays at the start of the text.
//
// Thread rules: no state besides the folder hook; callers run on the main thread. Two writers of one file
// at once are not coordinated.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace HarlGame {

// Called with each folder that CreateDir creates, to mark it as one not to be saved.
using SetFolderNoSave = std::function<void(const std::string& folderPath)>;

class FileUtil {
 public:
  // Replaces the folder hook; an empty one removes it.
  static void SetFolderNoSaveImp(SetFolderNoSave imp);

  // The whole file. On failure nullopt, with `errInfo` set to one of:
  //   "read file failed, empty: <path>, expect size: <n>"             (n is 0 or less)
  //   "read file failed: <path>, expect size: <n>, read len: <r>"     (a short read)
  //   "read file[<path>] failed:<error type>: <message>[\n<stack>]"    (cannot open, no permission, I/O
  //   error)
  // On success `errInfo` is left untouched.
  static std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& path, std::string& errInfo);
  static std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& path);
  // ReadFile, then the bytes as UTF-8 text (malformed sequences become U+FFFD).
  static std::optional<std::string> ReadTextFile(const std::string& path);

  // Creates `dirOut` with any missing parents (without calling the folder hook), then creates or truncates
  // dirOut + "/" + fileName and writes all of `data`. False on any error.
  static bool WriteToFile(const std::string& dirOut, const std::string& fileName,
                          std::span<const std::uint8_t> data);
  static bool WriteToFile(const std::string& dirOut, const std::string& fileName, std::string_view content);

  // A file (not a folder) exists at `path`; false on any error.
  static bool IsFileExist(const std::string& path);
  // Creates `dir` and its missing parents, outermost first, calling the folder hook for each one created.
  // True when `dir` exists afterwards (an existing folder calls no hook); false on any error.
  static bool CreateDir(const std::string& dir);
  // Deletes a file; every error, a missing file included, is ignored. Folders are left alone.
  static void DeleteFile(const std::string& path);
  // Deletes a folder with everything in it. True when nothing failed, also when there was no such folder.
  static bool DeleteDir(const std::string& dir);

 private:
  static inline SetFolderNoSave m_setImpFunc;
};

}  // namespace HarlGame
