// harlpack: builds what the game client loads from a team's sources. Each subcommand is added by its own
// Add...Command (Commands.h); a subcommand reports failure by throwing, and RunCommandLine prints the
// message.
#include <exception>
#include <iostream>

#include "CommandLine.h"
#include "Commands.h"

int main(int argc, char** argv) {
  // Setting up the commands can fail too (a bad option table); that is said like any other failure.
  try {
    CLI::App app{
        "Packs what the game client loads: its script archive and asset bundles; starts new projects"};
    app.require_subcommand(1);
    HarlPack::AddScriptsCommand(app);
    HarlPack::AddBundlesCommand(app);
    HarlPack::AddNewCommand(app);
    return HarlTools::RunCommandLine(app, "harlpack", argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "harlpack: " << error.what() << std::endl;
    return 1;
  }
}
