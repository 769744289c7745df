#pragma once
// `harlpack bundles inspect` and `harlpack bundles md5list`: what a bundle file or a checksum list holds,
// read with the host's own readers, so whatever the host would refuse is refused here with the same reason.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>

namespace HarlPack {

// Lists the bundle's assets (type, size, sub-assets) and, for a manifest bundle, its bundles with their
// hashes and dependencies. Without an offset, 0 is tried first, then the leading-byte count of the file's
// name. Raises std::runtime_error when the file is not a bundle.
void InspectBundle(const std::filesystem::path& file, std::optional<std::uint64_t> offset, std::ostream& out);

// One line per entry, in list order: name, MD5 text, size; then a total. Raises std::runtime_error, naming
// the record, when the file is not a whole checksum list (a record cut short, a negative length or size).
void PrintChecksumList(const std::filesystem::path& file, std::ostream& out);

}  // namespace HarlPack
