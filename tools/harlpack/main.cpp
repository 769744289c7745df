// harlpack: builds what the game client loads from a team's sources. Each subcommand is added by its own
// Add...Command (Commands.h); a subcommand reports failure by throwing, and RunCommandLine prints the
// message.
#include "CommandLine.h"
#include "Commands.h"

int main(int argc, char** argv) {
  CLI::App app{"Packs what the game client loads: its script archive and asset bundles; starts new projects"};
  app.require_subcommand(1);
  HarlPack::AddScriptsCommand(app);
  HarlPack::AddBundlesCommand(app);
  HarlPack::AddNewCommand(app);
  return HarlTools::RunCommandLine(app, "harlpack", argc, argv);
}
