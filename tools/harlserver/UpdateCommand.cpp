/*
 * Defines the `update` subcommand and the switch handling behind it. Parsing fills an options
 * object; the subcommand's callback then turns the switches into an ordered list of fault rules,
 * blocks the stop signals, starts the server and waits for a signal to end the run. A bad rule, a
 * bad root or a failure to listen leaves as a CLI11 exception rather than a plain C++ one.
 */
#include "UpdateCommand.h"

#include <csignal>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "Commands.h"
#include "ServerLoop.h"
#include "StopSignal.h"

namespace HarlServer {
namespace {

struct UpdateCommandOptions {
  UpdateServerOptions server;
  UpdateSwitches switches;
};

// Applies the switches first, so a bad fault rule ends the command before a server exists.
void RunUpdate(UpdateCommandOptions& options) {
  ApplyUpdateSwitches(options.switches, options.server);
  StopSignal stop;
  UpdateServer server(options.server);
  StartUpdateServer(server, options.server);
  const int signal = stop.Wait();
  std::cout << "update: " << (signal == SIGINT ? "SIGINT" : "SIGTERM") << ", stopping" << std::endl;
  server.Stop();
}

}  // namespace

void AddUpdateSwitches(CLI::App& command, UpdateSwitches& switches) {
  command.add_option(
      "--fault", switches.faultRules,
      "Fault rule PATH:OPTION[,OPTION...] (repeatable; the first matching rule applies). PATH: *, "
      "a prefix ending in *, or one path. OPTION: delay=MS, status=CODE, stall-after=N, "
      "drop-after=N, no-length, ignore-range, wrong-range, times=N (then the rule is gone). "
      "E.g. /res/Linux/a.abd:stall-after=1000,times=1");
  command.add_option("--delay", switches.delayMs, "Every path: wait MS milliseconds before answering");
  // An absent option stays empty, which differs from 0: --stall-after 0 sends the head and no body
  // byte.
  command.add_option("--stall-after", switches.stallAfter,
                     "Every path: send N body bytes, then nothing more (the connection stays open)");
  command.add_option("--drop-after", switches.dropAfter, "Every path: send N body bytes, then close");
  // The default 0 means no status fault. The range check sees only a value that was given, so the
  // default passes.
  command.add_option("--status", switches.status, "Every path: answer this status (e.g. 404, 500)")
      ->check(CLI::Range(100, 599));
  command.add_flag("--no-length", switches.noLength,
                   "Every path: no Content-Length (the body ends at close)");
  command.add_flag("--ignore-range", switches.ignoreRange, "Every path: answer a Range request with 200");
  command.add_flag("--wrong-range", switches.wrongRange,
                   "Every path: answer a Range request with 206 and the whole file from byte 0");
  command.add_flag("--control", switches.control, "Serve the control paths under /_harl/ (fault rules, log)");
  command.add_flag("--one-at-a-time", switches.oneAtATime,
                   "Answer one file request at a time over all connections; the others wait their turn");
}

void ApplyUpdateSwitches(const UpdateSwitches& switches, UpdateServerOptions& options) {
  for (const auto& text : switches.faultRules) {
    try {
      options.faults.push_back(ParseFaultRule(text));
    } catch (const std::invalid_argument& e) {
      throw CLI::ValidationError("--fault", e.what());
    }
  }
  // The switches for every path form one rule behind the --fault rules. Since the first match
  // wins, they do not add to a matching --fault rule: with --delay 100, a path that --fault
  // matches gets no such delay.
  UpdateFaultRule global;
  global.fault.delay = std::chrono::milliseconds(switches.delayMs);
  global.fault.stallAfter = switches.stallAfter;
  global.fault.dropAfter = switches.dropAfter;
  global.fault.status = switches.status;
  global.fault.noLength = switches.noLength;
  global.fault.ignoreRange = switches.ignoreRange;
  global.fault.wrongRange = switches.wrongRange;
  // Empty text means that no global switch changed anything, so no catch-all rule is added.
  if (!FormatFault(global.fault).empty()) options.faults.push_back(global);
  options.control = switches.control;
  options.oneAtATime = switches.oneAtATime;
}

// Both failures end the command with exit code 1. Start throws std::invalid_argument when the root
// is not a folder, which can still happen after the --root check if the folder has gone since.
void StartUpdateServer(UpdateServer& server, const UpdateServerOptions& options) {
  try {
    server.Start();
  } catch (const std::system_error& e) {
    throw CLI::RuntimeError(DescribeListenFailure("update", options.host, options.port, e), 1);
  } catch (const std::invalid_argument& e) {
    throw CLI::RuntimeError(e.what(), 1);
  }
}

void AddUpdateCommand(CLI::App& app) {
  // Shared ownership, because parsing writes into these fields and the callback reads them after
  // this function has returned.
  auto options = std::make_shared<UpdateCommandOptions>();
  CLI::App* update = app.add_subcommand(
      "update",
      "Update server: serves a folder over HTTP with lengths and byte ranges, and faults on request");
  update->add_option("--root", options->server.root, "Folder to serve")
      ->required()
      ->check(CLI::ExistingDirectory);
  update->add_option("--port", options->server.port, "TCP port to listen on (0: any free port)")->required();
  update->add_option("--host", options->server.host, "Address or name to listen on; :: serves IPv6 and IPv4")
      ->capture_default_str();
  AddUpdateSwitches(*update, options->switches);
  update->callback([options] { RunUpdate(*options); });
}

}  // namespace HarlServer
