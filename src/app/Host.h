#pragma once
// Puts the host together: engine facts from the options, the logic systems and start-up steps of the
// higher layers, the boot scene; then runs frames until quit. Returns the process exit code.
#include "app/HostOptions.h"

namespace HarlHost {

int RunHost(const HostOptions& options);

}  // namespace HarlHost
