// harlserver: the development servers a team runs beside the game client. Each subcommand is added by its
// own Add...Command (Commands.h).
#include <CLI/CLI.hpp>

#include "Commands.h"

int main(int argc, char** argv) {
  CLI::App app{"Development servers for the game client"};
  app.require_subcommand(1);
  HarlServer::AddGameCommand(app);
  HarlServer::AddUpdateCommand(app);
  HarlServer::AddAllCommand(app);
  HarlServer::AddConsoleCommand(app);
  CLI11_PARSE(app, argc, argv);
  return 0;
}
