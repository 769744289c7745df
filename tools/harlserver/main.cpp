// harlserver: the development servers a team runs beside the game client. Each subcommand is added by its
// own Add...Command (Commands.h); a command that fails (a port in use, a folder that cannot be served) says
// why through RunCommandLine instead of aborting.
#include <exception>
#include <iostream>

#include "CommandLine.h"
#include "Commands.h"

int main(int argc, char** argv) {
  // Setting up the commands can fail too (a bad option table); that is said like any other failure.
  try {
    CLI::App app{"Development servers for the game client"};
    app.require_subcommand(1);
    HarlServer::AddGameCommand(app);
    HarlServer::AddUpdateCommand(app);
    HarlServer::AddAllCommand(app);
    HarlServer::AddConsoleCommand(app);
    return HarlTools::RunCommandLine(app, "harlserver", argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "harlserver: " << error.what() << std::endl;
    return 1;
  }
}
