/*
 * Packs named scripts into one archive: the records are laid end to end in a block, the block is
 * compressed with LZMA, and the stream is optionally enciphered behind a marker. The size in front
 * is that of the uncompressed block, which the reader uses as its decoding bound. Everything lives
 * in local buffers, so calls share no state.
 */
#include "lua/ScriptArchiveWriter.h"

#include <utf8.h>

#include <iterator>
#include <limits>

#include "lua/Lzma.h"
#include "lua/Xxtea.h"

namespace HarlGame {
namespace {

// The reader rejects negative int32 lengths, so no length or block size may pass this.
constexpr std::size_t kMaxBlock = std::numeric_limits<std::int32_t>::max();

// Lowest byte first: 300 is stored as 2C 01 00 00.
void AppendI32(std::vector<std::uint8_t>& out, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

}  // namespace

std::int32_t ScriptNameLength(std::string_view utf8Name) {
  std::u16string units;
  try {
    // The conversion both validates the name and counts it; a character above U+FFFF counts as 2.
    utf8::utf8to16(utf8Name.begin(), utf8Name.end(), std::back_inserter(units));
  } catch (const utf8::exception&) {
    throw ScriptArchiveError("script name is not valid UTF-8: " + std::string(utf8Name));
  }
  if (units.size() > kMaxBlock) throw ScriptArchiveError("script name is too long");
  return static_cast<std::int32_t>(units.size());
}

std::vector<std::uint8_t> WriteScriptRecords(std::span<const ScriptRecord> records) {
  std::size_t total = 0;
  // The 8 is the two length fields. Bounding the sum here also keeps the int32 cast of each data
  // size in range.
  for (const ScriptRecord& record : records) total += 8 + record.name.size() + record.data.size();
  if (total > kMaxBlock) {
    throw ScriptArchiveError("scripts take " + std::to_string(total) +
                             " bytes, more than an archive holds (" + std::to_string(kMaxBlock) + ")");
  }
  std::vector<std::uint8_t> block;
  block.reserve(total);
  for (const ScriptRecord& record : records) {
    // The count is in UTF-16 units but the bytes stored are UTF-8: "é.lua" stores 5, then 6 bytes.
    AppendI32(block, ScriptNameLength(record.name));
    block.insert(block.end(), record.name.begin(), record.name.end());
    AppendI32(block, static_cast<std::int32_t>(record.data.size()));
    block.insert(block.end(), record.data.begin(), record.data.end());
  }
  return block;
}

std::vector<std::uint8_t> WriteScriptArchive(std::span<const ScriptRecord> records,
                                             const ScriptArchiveCipher& cipher, std::uint32_t lzmaPreset) {
  std::vector<std::uint8_t> block = WriteScriptRecords(records);
  std::vector<std::uint8_t> payload = Lzma::EncodeAlone(block, lzmaPreset);
  std::vector<std::uint8_t> archive;
  AppendI32(archive, static_cast<std::int32_t>(block.size()));
  // Frees the block before enciphering makes another payload-sized buffer; its size is already
  // written.
  std::vector<std::uint8_t>().swap(block);
  if (cipher.enabled) {
    archive.insert(archive.end(), cipher.sign.begin(), cipher.sign.end());
    payload = Xxtea::Encrypt(payload, cipher.key);
  }
  archive.insert(archive.end(), payload.begin(), payload.end());
  return archive;
}

}  // namespace HarlGame
