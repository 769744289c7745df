#pragma once
// The subcommands of harlpack. Each lives in its own file and adds itself to the command line here.
#include <CLI/CLI.hpp>

namespace HarlPack {

// `scripts pack SRC_DIR OUT_FILE [--plain]` and `scripts unpack ARCHIVE OUT_DIR`, both with --key/--sign.
void AddScriptsCommand(CLI::App& app);

// `bundles build SRC_DIR OUT_DIR --platform NAME`, `bundles inspect FILE`, `bundles md5list FILE`.
void AddBundlesCommand(CLI::App& app);

// `new DIR`: a starter project that runs as it is.
void AddNewCommand(CLI::App& app);

}  // namespace HarlPack
