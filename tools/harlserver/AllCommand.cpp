/*
 * Runs the update server and the game server side by side in one process until a stop signal
 * arrives. The parsed options go to RunAll, which gives both servers the same host, starts the
 * update server and then the game server, and waits. On a signal it stops them in reverse order.
 */
#include <csignal>
#include <iostream>
#include <memory>
#include <system_error>

#include "Commands.h"
#include "GameServer.h"
#include "ServerLoop.h"
#include "StopSignal.h"
#include "UpdateCommand.h"
#include "UpdateServer.h"

namespace HarlServer {
namespace {

struct AllCommandOptions {
  std::string host = "127.0.0.1";
  GameServerOptions game;
  UpdateServerOptions update;
  UpdateSwitches switches;
};

void RunAll(AllCommandOptions& options) {
  options.game.host = options.host;
  options.update.host = options.host;
  ApplyUpdateSwitches(options.switches, options.update);
  StopSignal stop;
  UpdateServer update(options.update);
  StartUpdateServer(update, options.update);
  GameServer game(options.game);
  try {
    // The update server has already been started here. If this throws, unwinding destroys both
    // server objects, and the error below ends the command with exit code 1.
    game.Start();
  } catch (const std::system_error& e) {
    throw CLI::RuntimeError(DescribeListenFailure("game", options.host, options.game.port, e), 1);
  }
  // Blocks this thread while the servers run.
  const int signal = stop.Wait();
  std::cout << "all: " << (signal == SIGINT ? "SIGINT" : "SIGTERM") << ", stopping" << std::endl;
  game.Stop();
  update.Stop();
}

}  // namespace

void AddAllCommand(CLI::App& app) {
  // Shared with the callback, since parsing fills the fields after this function returns.
  auto options = std::make_shared<AllCommandOptions>();
  CLI::App* all = app.add_subcommand("all", "The update server and the game server in one process");
  all->add_option("--root", options->update.root, "Folder the update server serves")
      ->required()
      ->check(CLI::ExistingDirectory);
  all->add_option("--update-port", options->update.port, "Update server's TCP port (0: any free port)")
      ->required();
  all->add_option("--game-port", options->game.port, "Game server's TCP port (0: any free port)")->required();
  all->add_option("--host", options->host, "Address or name both servers listen on")->capture_default_str();
  AddUpdateSwitches(*all, options->switches);
  all->callback([options] { RunAll(*options); });
}

}  // namespace HarlServer
