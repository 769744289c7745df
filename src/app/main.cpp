#include <malloc.h>

#include "app/Host.h"
#include "app/HostOptions.h"

int main(int argc, char** argv) {
  // Buffers up to a few MiB come and go on every thread (downloads, bundles, decoded assets): served from
  // the heap and kept there, they are not mapped, faulted in and unmapped again each time, nor is every
  // thread's arena trimmed after each burst. Set here, before any other thread exists.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);  // NOLINT(concurrency-mt-unsafe)
  mallopt(M_TRIM_THRESHOLD, 8 << 20);  // NOLINT(concurrency-mt-unsafe)
  int exitCode = 0;
  auto options = HarlHost::ParseHostOptions(argc, argv, exitCode);
  if (!options) return exitCode;
  return HarlHost::RunHost(*options);
}
