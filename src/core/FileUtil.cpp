/*
 * Turns file system calls that may throw or set error codes into plain results: reads end in bytes
 * or an error text, writes and folder operations in a bool. The ReadFile overload without an error
 * text and ReadTextFile both go through the main ReadFile, and the text writer goes through the
 * span writer. The only shared state is the folder hook, which has to be set before the first
 * CreateDir that should report to it.
 */
#include "core/FileUtil.h"

#include <cxxabi.h>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <typeinfo>
#include <utility>

#include <fmt/format.h>
#include <utf8.h>

#include "engine/Console.h"

namespace HarlGame {

namespace fs = std::filesystem;

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string TypeName(const std::exception& error) {
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter. If it fails, the
  // mangled name is reported instead.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? demangled.get() : typeid(error).name();
}

// The error's type, message and the call stack, the way a failed read reports it.
std::string Describe(const std::exception& error) {
  std::string text = TypeName(error) + ": " + error.what();
  // Taken inside the catch handler, so it shows the way to ReadFile but not the deeper frames
  // already unwound.
  const std::string stack = Engine::Console::CurrentStackTrace();
  if (!stack.empty()) text += "\n" + stack;
  return text;
}

}  // namespace

void FileUtil::SetFolderNoSaveImp(SetFolderNoSave imp) {
  m_setImpFunc = std::move(imp);
}

std::optional<std::vector<std::uint8_t>> FileUtil::ReadFile(const std::string& path, std::string& errInfo) {
  try {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) throw std::system_error(errno, std::generic_category(), "cannot open " + path);
    // The length is taken as a 32-bit count: a file of 2 GiB or more reads as empty.
    const auto length = static_cast<std::int32_t>(fs::file_size(path));
    if (length <= 0) {
      errInfo = fmt::format("read file failed, empty: {}, expect size: {}", path, length);
      return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), file.get());
    // A short count has two causes. A stream error is thrown, so that the handler below adds type
    // and stack; a file that merely ended early, for instance because it shrank after its size was
    // taken, gets the plain text with both lengths.
    if (read < bytes.size()) {
      if (std::ferror(file.get()))
        throw std::system_error(EIO, std::generic_category(), "cannot read " + path);
      errInfo = fmt::format("read file failed: {}, expect size: {}, read len: {}", path, length, read);
      return std::nullopt;
    }
    return bytes;
  } catch (const std::exception& error) {
    errInfo = fmt::format("read file[{}] failed:{}", path, Describe(error));
    return std::nullopt;
  }
}

std::optional<std::vector<std::uint8_t>> FileUtil::ReadFile(const std::string& path) {
  std::string ignored;
  return ReadFile(path, ignored);
}

std::optional<std::string> FileUtil::ReadTextFile(const std::string& path) {
  auto bytes = ReadFile(path);
  if (!bytes) return std::nullopt;
  const std::string raw(bytes->begin(), bytes->end());
  return utf8::replace_invalid(raw);
}

bool FileUtil::WriteToFile(const std::string& dirOut, const std::string& fileName,
                           std::span<const std::uint8_t> data) {
  try {
    std::error_code error;
    fs::create_directories(dirOut, error);
    // create_directories also returns false when the folder already exists, so only the error code
    // tells a failure.
    if (error) return false;
    std::ofstream out(dirOut + "/" + fileName, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    out.flush();
    // Closed by hand because the destructor would swallow a failure; flush and close set the fail
    // bit that the result is read from.
    out.close();
    return !out.fail();
  } catch (const std::exception&) {
    return false;
  }
}

bool FileUtil::WriteToFile(const std::string& dirOut, const std::string& fileName, std::string_view content) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(content.data());
  return WriteToFile(dirOut, fileName, std::span<const std::uint8_t>(bytes, content.size()));
}

bool FileUtil::IsFileExist(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool FileUtil::CreateDir(const std::string& dir) {
  try {
    const std::string parent = fs::path(dir).parent_path().string();
    // Recursion makes "a", then "a/b", then "a/b/c" for "a/b/c". It stops at a root, which is its
    // own parent, and at a single relative name, whose parent is empty. The result can be ignored:
    // if a parent is missing, create_directory below fails too.
    if (parent != dir && !parent.empty()) CreateDir(parent);
    std::error_code error;
    if (fs::is_directory(dir, error)) return true;
    fs::create_directory(dir, error);
    if (error) return false;
    if (m_setImpFunc) m_setImpFunc(dir);
    return true;
  } catch (...) {
    // Catches everything, since the hook may throw types not derived from std::exception.
    return false;
  }
}

void FileUtil::DeleteFile(const std::string& path) {
  std::error_code error;
  // symlink_status does not follow links, so a link to a folder is deleted as a link while a real
  // folder stays. Without this test fs::remove would delete an empty folder.
  if (fs::is_directory(fs::symlink_status(path, error))) return;
  fs::remove(path, error);
}

bool FileUtil::DeleteDir(const std::string& dir) {
  std::error_code error;
  // A regular file at this path also counts as no folder: it is kept and the result is true.
  if (!fs::is_directory(dir, error)) return true;
  fs::remove_all(dir, error);
  return !error;
}

}  // namespace HarlGame
