// harlpack: builds what the game client loads from a team's sources. Each subcommand is added by its own
// Add...Command (Commands.h); a subcommand reports failure by throwing, and main prints the message.
#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>

#include "Commands.h"

int main(int argc, char** argv) {
  try {
    CLI::App app{"Packs what the game client loads: its script archive and asset bundles"};
    app.require_subcommand(1);
    HarlPack::AddScriptsCommand(app);
    HarlPack::AddBundlesCommand(app);
    try {
      app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
      return app.exit(error);
    }
  } catch (const std::exception& error) {
    std::cerr << "harlpack: " << error.what() << std::endl;
    return 1;
  }
  return 0;
}
