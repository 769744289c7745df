// harlserver: the development servers a team runs beside the game client. Each subcommand is added by its
// own Add...Command (Commands.h).
#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>

#include "Commands.h"

// A command that fails (a port in use, a folder that cannot be served) says why instead of aborting.
int main(int argc, char** argv) {
  try {
    CLI::App app{"Development servers for the game client"};
    app.require_subcommand(1);
    HarlServer::AddGameCommand(app);
    HarlServer::AddUpdateCommand(app);
    HarlServer::AddAllCommand(app);
    HarlServer::AddConsoleCommand(app);
    CLI11_PARSE(app, argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "harlserver: " << error.what() << std::endl;
    return 1;
  }
  return 0;
}
