// An entry point that accepts every input, so the tests of the replay driver test only the driver.
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* /*data*/, size_t /*size*/) {
  return 0;
}
