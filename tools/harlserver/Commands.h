#pragma once
// The subcommands of harlserver. Each lives in its own file and adds itself to the command line here.
#include <CLI/CLI.hpp>

namespace HarlServer {

// `game --port P [--host H] ...`: runs the game server until SIGINT or SIGTERM.
void AddGameCommand(CLI::App& app);
// `update --root DIR --port P [--host H] ...`: runs the update server until SIGINT or SIGTERM.
void AddUpdateCommand(CLI::App& app);
// `all --root DIR --update-port P --game-port Q [--host H] ...`: both servers in one process.
void AddAllCommand(CLI::App& app);
// `console --port P [--host H]`: prints the remote log console's lines until SIGINT or SIGTERM.
void AddConsoleCommand(CLI::App& app);

}  // namespace HarlServer
