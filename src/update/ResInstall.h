#pragma once
// How the resource download puts files into the external bundle folder. Every file it installs (a bundle,
// the manifest, the checksum list, the progress list) is written whole to a temporary file beside it
// (its name + ".installing"), closed, and renamed over the old one, so a process killed at any instant
// leaves either the old file or the new one, never a mix or a cut-off file. A temporary file left by a
// kill is overwritten by the next install of the same name.
//
// The rename is atomic against a killed process; the data is not forced to the disk (no fsync), so a power
// cut may still lose the newest files.
//
// Thread rules: no state; safe on any thread for distinct paths (the download installs on the main thread and
// writes staged bundles on its checksum thread).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "assets/AssetBundleMD5Infos.h"

namespace HarlGame::ResInstall {

// The external bundle folder: the persistent-data path + "/" + platform folder name + "/".
std::string ExternalFolder();

// A name that denotes a file directly inside a folder: not empty, not "." or "..", without "/", "\" or
// NUL. Names from the server's checksum list must pass before they are joined to a folder path.
bool IsPlainFileName(std::string_view name);

// Writes `bytes` straight to `path`, replacing any file there: for files that count only once something
// else records them (a staged bundle counts once the progress list names it), so a file cut off by a kill
// is never taken. False with `error` set when it cannot; a file begun is then removed.
bool WriteFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error);
// Replaces the file at `path` with `bytes` as described above. False with `error` set when any step fails;
// the old file is then untouched and the temporary file removed.
bool InstallFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error);
// The same for a checksum list, in its file format (also the progress list "assetbundlemd5.txt.tmp").
bool InstallChecksumList(const std::string& path, const AssetBundles::AssetBundleMD5Infos& list,
                         std::string& error);

}  // namespace HarlGame::ResInstall
