// Feeds arbitrary bytes to the script-archive reader. The first byte picks the path: bit 0 switches the
// marker check on, bit 1 reads the rest as a bare record block (reaching the record parser without a valid
// LZMA stream), the other bits extend that block with zero bytes. The reader may only fail with its own
// error, and what it stores never exceeds the block.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/AppConstDefaults.h"
#include "lua/ScriptArchive.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::size_t StoredBytes(const HarlGame::ScriptDictionary& scripts) {
  std::size_t total = 0;
  for (const auto& [name, data] : scripts) total += name.size() + data.size();
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const std::span<const std::uint8_t> input(data + 1, size - 1);
  HarlGame::ScriptDictionary scripts;
  try {
    if (mode & 2) {
      const std::size_t blockSize = input.size() + (mode >> 2);
      HarlGame::ReadScriptRecords(input, blockSize, scripts);
      Check(StoredBytes(scripts) <= blockSize);
    } else {
      const HarlGame::ScriptArchiveCipher cipher{(mode & 1) != 0, HarlGame::AppConstDefaults::XxteaKey,
                                                 HarlGame::AppConstDefaults::XxteaSign};
      HarlGame::ReadScriptArchive(input, cipher, scripts);
      const std::uint32_t plainSize =
          static_cast<std::uint32_t>(input[0] | input[1] << 8 | input[2] << 16 | input[3] << 24);
      Check(StoredBytes(scripts) <= plainSize);
    }
  } catch (const HarlGame::ScriptArchiveError&) {
  }
  return 0;
}
