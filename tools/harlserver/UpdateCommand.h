#pragma once
// The update server's command-line switches, shared by `update` and `all`.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "UpdateServer.h"

namespace HarlServer {

struct UpdateSwitches {
  std::vector<std::string> faultRules;  // --fault, in the order given
  // The global fault: a rule for every path, tried after the --fault rules.
  std::uint64_t delayMs = 0;
  std::optional<std::uint64_t> stallAfter;
  std::optional<std::uint64_t> dropAfter;
  int status = 0;
  bool noLength = false;
  bool ignoreRange = false;
  bool wrongRange = false;
  bool control = false;
  bool oneAtATime = false;
};

// Adds --fault, the global fault switches, --control and --one-at-a-time.
void AddUpdateSwitches(CLI::App& command, UpdateSwitches& switches);
// Turns the switches into fault rules and the control and one-at-a-time flags of `options`; throws
// CLI::ValidationError for a bad rule.
void ApplyUpdateSwitches(const UpdateSwitches& switches, UpdateServerOptions& options);
// Starts the server; a failure to listen becomes a CLI::RuntimeError naming the address.
void StartUpdateServer(UpdateServer& server, const UpdateServerOptions& options);

}  // namespace HarlServer
