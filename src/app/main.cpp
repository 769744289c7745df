#include "app/Host.h"
#include "app/HostOptions.h"

int main(int argc, char** argv) {
  int exitCode = 0;
  auto options = HarlHost::ParseHostOptions(argc, argv, exitCode);
  if (!options) return exitCode;
  return HarlHost::RunHost(*options);
}
