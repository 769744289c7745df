#pragma once
// The subcommands of harlserver. Each lives in its own file and adds itself to the command line here.
#include <CLI/CLI.hpp>

namespace HarlServer {

// `game --port P [--host H] ...`: runs the game server until SIGINT or SIGTERM.
void AddGameCommand(CLI::App& app);

}  // namespace HarlServer
