// Reads arbitrary bytes through every read operation of ByteBuffer, with writes at the cursor in between that
// may grow it. The first byte says how many of the following bytes are operations; the rest is the received
// frame. An access outside the array must throw the out-of-range error and nothing else; every value read
// must come back unchanged when written and re-read; a write reads back where it went, and the whole array
// (Length bytes) looks the same in a copy.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include <utf8.h>

#include "engine/Errors.h"
#include "net/ByteBuffer.h"

namespace {

using HarlGame::Network::ByteBuffer;

void Check(bool condition) {
  if (!condition) std::abort();
}

template <typename Write, typename Read>
void CheckRoundTrip(Write write, Read read) {
  ByteBuffer out;
  write(out);
  ByteBuffer in{out.ToArray()};
  read(in);
  Check(in.Position() == in.Length());
}

void RunOperation(ByteBuffer& buffer, std::uint8_t op) {
  switch (op % 16) {
    case 0:
      buffer.ReadByte();
      break;
    case 1:
      buffer.ReadInt8();
      break;
    case 2:
      buffer.ReadUShort();
      break;
    case 3: {
      const std::int16_t v = buffer.ReadShort();
      CheckRoundTrip([&](ByteBuffer& b) { b.WriteShort(v); },
                     [&](ByteBuffer& b) { Check(b.ReadShort() == v); });
      break;
    }
    case 4: {
      const std::int32_t v = buffer.ReadInt32();
      CheckRoundTrip([&](ByteBuffer& b) { b.WriteInt32(v); },
                     [&](ByteBuffer& b) { Check(b.ReadInt32() == v); });
      break;
    }
    case 5:
      buffer.ReadUInt32();
      break;
    case 6: {
      const double v = buffer.ReadDouble();
      CheckRoundTrip([&](ByteBuffer& b) { b.WriteDouble(v); },
                     [&](ByteBuffer& b) { Check(b.ReadDouble() == v); });
      break;
    }
    case 7: {
      const std::string text = buffer.ReadUTF8();
      Check(utf8::is_valid(text.begin(), text.end()));
      if (text.size() <= ByteBuffer::kMaxBlockSize) {
        CheckRoundTrip([&](ByteBuffer& b) { b.WriteUTF8(text); },
                       [&](ByteBuffer& b) { Check(b.ReadUTF8() == text); });
      }
      break;
    }
    case 8: {
      const std::vector<std::uint8_t> bytes = buffer.ReadBytes();
      CheckRoundTrip([&](ByteBuffer& b) { b.WriteBytes(bytes); },
                     [&](ByteBuffer& b) { Check(b.ReadBytes() == bytes); });
      break;
    }
    case 9: {
      const std::int32_t v = buffer.ReadVarInt();
      CheckRoundTrip([&](ByteBuffer& b) { b.WriteVarInt(v); },
                     [&](ByteBuffer& b) { Check(b.ReadVarInt() == v); });
      break;
    }
    case 10:
      buffer.SetPosition(buffer.Position() - 3);
      break;
    case 11:
      buffer.SetPosition(0);
      break;
    case 12:
      buffer.ToArray();
      break;
    case 13: {
      const std::int32_t at = buffer.Position();
      const auto value = static_cast<std::int32_t>(op * 0x01010101u);
      buffer.WriteInt32(value);
      buffer.SetPosition(at);
      Check(buffer.ReadInt32() == value);
      break;
    }
    case 14: {
      const ByteBuffer copy(buffer);
      const auto bytes = buffer.rawBuffer();
      const auto copied = copy.rawBuffer();
      Check(bytes.size() == static_cast<std::size_t>(buffer.Length()) && copy.Length() == buffer.Length());
      Check(std::equal(bytes.begin(), bytes.end(), copied.begin(), copied.end()));
      break;
    }
    default:
      buffer.SetPosition(buffer.Position() + 7);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t opCount = std::min<std::size_t>(data[0], size - 1);
  const std::span<const std::uint8_t> ops(data + 1, opCount);
  ByteBuffer buffer{std::vector<std::uint8_t>(data + 1 + opCount, data + size)};
  for (std::uint8_t op : ops) {
    try {
      RunOperation(buffer, op);
    } catch (const Engine::OutOfRangeError&) {
      // The cursor is not meaningful after a failed read; start again from the front as a reader would.
      buffer.SetPosition(0);
    }
  }
  return 0;
}
