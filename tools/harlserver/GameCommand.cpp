/*
 * Runs the game server alone until a stop signal arrives. Parsing fills a shared options object,
 * and RunGame completes it, starts the server, waits for the signal and then stops the server. A
 * failure to listen becomes a command error with exit code 1.
 */
#include <csignal>
#include <iostream>
#include <memory>

#include "Commands.h"
#include "GameServer.h"
#include "ServerLoop.h"
#include "StopSignal.h"

namespace HarlServer {
namespace {

struct GameCommandOptions {
  GameServerOptions server;
  // Kept as a plain number for the parser; RunGame converts it to the duration the server options
  // hold.
  int pushEveryMs = 0;
};

void RunGame(GameCommandOptions& options) {
  // This has to come before the server is constructed from these options.
  options.server.pushEvery = std::chrono::milliseconds(options.pushEveryMs);
  StopSignal stop;
  GameServer server(options.server);
  try {
    server.Start();
  } catch (const std::system_error& e) {
    throw CLI::RuntimeError(DescribeListenFailure("game", options.server.host, options.server.port, e), 1);
  }
  const int signal = stop.Wait();
  std::cout << "game: " << (signal == SIGINT ? "SIGINT" : "SIGTERM") << ", stopping" << std::endl;
  server.Stop();
}

}  // namespace

void AddGameCommand(CLI::App& app) {
  auto options = std::make_shared<GameCommandOptions>();
  CLI::App* game =
      app.add_subcommand("game", "Game server speaking the client's frame protocol (docs/protocol.md)");
  game->add_option("--port", options->server.port, "TCP port to listen on (0: any free port)")->required();
  game->add_option("--host", options->server.host, "Address or name to listen on; :: serves IPv6 and IPv4")
      ->capture_default_str();
  game->add_flag("--silent", options->server.silent, "Never send anything; still read and count");
  game->add_option("--close-after", options->server.closeAfterFrames,
                   "Close each connection in order after this many frames from it");
  // The delimiter splits one argument into several sizes, so 1,3,2 becomes three entries. Each
  // must be above zero.
  game->add_option("--chunks", options->server.chunkSizes,
                   "Write all output in chunks of these sizes, repeating the list (e.g. 1,3,2)")
      ->delimiter(',')
      ->check(CLI::PositiveNumber);
  // Zero passes the check and is also the default.
  game->add_option("--push-every", options->pushEveryMs,
                   "Push a \"tick\" message to every connection every N ms")
      ->check(CLI::NonNegativeNumber);
  game->callback([options] { RunGame(*options); });
}

}  // namespace HarlServer
