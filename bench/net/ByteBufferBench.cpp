// ByteBuffer write and read throughput against hand-written big-endian code producing the same bytes into
// memory sized up front: the reference shows what the encoding itself costs. Cases run interleaved, five
// times each, and each ratio takes the fastest run of both sides (the least disturbed by the machine).
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "net/ByteBuffer.h"
#include "net/ByteReader.h"
#include "support/Interleaved.h"
#include "support/RatioReporter.h"

namespace {

using HarlGame::Network::ByteBuffer;
using HarlGame::Network::ByteReader;
using Bytes = std::vector<std::uint8_t>;

// In UTF-8 this is 13 bytes: seven ASCII characters and two characters of three bytes each. The
// hand-written code relies on size() counting bytes, not characters.
const std::string kName = "player-名字";

// A typical small message: id, header byte, account name, a few numbers.
Bytes WriteWithByteBuffer() {
  // The order and widths of these fields are repeated in WriteByHand and in both readers, so a
  // change to one needs the same change in the others. The whole message takes 38 bytes.
  ByteBuffer buffer;
  buffer.WriteUShort(1001);
  buffer.WriteByte(0);
  buffer.WriteUTF8(kName);
  buffer.WriteInt32(123456);
  buffer.WriteVarInt(300);
  buffer.WriteDouble(1234.0);
  buffer.WriteUInt32(4000000000u);
  buffer.WriteShort(-2);
  return buffer.ToArray();
}

// Stores the high byte first and returns the position after it, so calls can be chained. 1001 is
// 0x03E9 and becomes 03 E9. The caller must have two bytes of room.
std::uint8_t* Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
  return p + 2;
}

// Works as Put16 with four bytes: 123456 becomes 00 01 E2 40.
std::uint8_t* Put32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
  return p + 4;
}

Bytes WriteByHand() {
  // Nothing checks this bound. The fields other than the name's text take 25 bytes, so the name
  // may have at most 39.
  std::array<std::uint8_t, 64> out;
  std::uint8_t* p = Put16(out.data(), 1001);
  *p++ = 0;
  p = Put16(p, static_cast<std::uint16_t>(kName.size()));
  std::memcpy(p, kName.data(), kName.size());
  p += kName.size();
  // The two bytes after this number are 300 as a varint. 300 is 2 * 128 + 44, so the low seven
  // bits, 0x2C, go first with the continuation bit set, giving 0xAC, and then 0x02.
  p = Put32(p, 123456);
  *p++ = 0xAC;
  *p++ = 0x02;
  // The real number travels as a 64-bit integer holding its whole part, not as its floating-point
  // bits: 1234.0 becomes 1234, with a high half of zero.
  const auto bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(1234.0));
  p = Put32(p, static_cast<std::uint32_t>(bits >> 32));
  p = Put32(p, static_cast<std::uint32_t>(bits));
  p = Put32(p, 4000000000u);
  p = Put16(p, static_cast<std::uint16_t>(-2));
  // The two pointers select the range constructor, so only the bytes written are copied, not the
  // whole array.
  return {out.data(), p};
}

struct Fields {
  std::uint16_t id;
  std::uint8_t header;
  std::string name;
  std::int32_t number;
  std::int32_t varint;
  double real;
  std::uint32_t big;
  std::int16_t small;
};

// Taking the frame by value makes each call pay for one copy, just as in ReadByHand, so the copy
// weighs on both sides.
Fields ReadWithByteBuffer(Bytes frame) {
  ByteBuffer buffer{std::move(frame)};
  Fields f;
  f.id = buffer.ReadUShort();
  f.header = buffer.ReadByte();
  f.name = buffer.ReadUTF8();
  f.number = buffer.ReadInt32();
  f.varint = buffer.ReadVarInt();
  f.real = buffer.ReadDouble();
  f.big = buffer.ReadUInt32();
  f.small = buffer.ReadShort();
  return f;
}

// Trusts the layout (no bounds or UTF-8 checks): the floor of what decoding can cost.
Fields ReadByHand(Bytes frame) {
  const std::uint8_t* p = frame.data();
  auto get16 = [&p] {
    const auto v = static_cast<std::uint16_t>((p[0] << 8) | p[1]);
    p += 2;
    return v;
  };
  auto get32 = [&p] {
    // The bytes are widened to unsigned before the shift because a high byte of 0x80 or more would
    // reach the sign bit of an int. 4000000000 begins with 0xEE.
    const std::uint32_t v =
        (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    p += 4;
    return v;
  };
  Fields f;
  f.id = get16();
  f.header = *p++;
  const std::uint16_t size = get16();
  f.name.assign(reinterpret_cast<const char*>(p), size);
  p += size;
  f.number = static_cast<std::int32_t>(get32());
  // Handles exactly two varint bytes, which is enough for 300: 0xAC & 0x7F is 44, and 2 << 7 adds
  // 256.
  f.varint = (p[0] & 0x7F) | (p[1] << 7);
  p += 2;
  // The high half is read in its own statement because the operands of | have no fixed order of
  // evaluation, and two reads in one expression could swap the halves.
  const std::uint64_t high = get32();
  f.real = static_cast<double>(static_cast<std::int64_t>((high << 32) | get32()));
  f.big = get32();
  f.small = static_cast<std::int16_t>(get16());
  return f;
}

void WriteMessageByteBuffer(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(WriteWithByteBuffer());
  state.SetItemsProcessed(state.iterations());
}
void WriteMessageReference(benchmark::State& state) {
  // Compares the full output once, before timing, so the ratio cannot come from two writers that
  // produce different messages.
  if (WriteByHand() != WriteWithByteBuffer()) throw std::logic_error("reference writes other bytes");
  for (auto _ : state) benchmark::DoNotOptimize(WriteByHand());
  state.SetItemsProcessed(state.iterations());
}
void ReadMessageByteBuffer(benchmark::State& state) {
  const Bytes frame = WriteWithByteBuffer();
  for (auto _ : state) benchmark::DoNotOptimize(ReadWithByteBuffer(frame));
  state.SetItemsProcessed(state.iterations());
}
void ReadMessageReference(benchmark::State& state) {
  const Bytes frame = WriteWithByteBuffer();
  // The real number lies behind the integer and the varint, so checking it also catches a wrong
  // step over those fields.
  if (ReadByHand(frame).name != kName || ReadByHand(frame).real != 1234.0)
    throw std::logic_error("reference misreads");
  for (auto _ : state) benchmark::DoNotOptimize(ReadByHand(frame));
  state.SetItemsProcessed(state.iterations());
}

// A large message of 32-bit fields, written into a fresh buffer that grows by the rule (+1024 each time).
void WriteBulkByteBuffer(benchmark::State& state) {
  const auto count = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    // A new buffer for each iteration makes every pass pay for the growth again; a reused one
    // would hide it.
    ByteBuffer buffer;
    for (std::int32_t i = 0; i < count; ++i) buffer.WriteInt32(i);
    benchmark::DoNotOptimize(buffer.rawBuffer().data());
  }
  state.SetBytesProcessed(state.iterations() * count * 4);
}
void WriteBulkReference(benchmark::State& state) {
  const auto count = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    // Allocates the exact size inside the timed loop, so the reference pays for one allocation and
    // its zero fill, but never for growth.
    Bytes out(static_cast<std::size_t>(count) * 4);
    std::uint8_t* p = out.data();
    for (std::int32_t i = 0; i < count; ++i) p = Put32(p, static_cast<std::uint32_t>(i));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * count * 4);
}
void ReadBulkByteBuffer(benchmark::State& state) {
  const auto count = static_cast<std::int32_t>(state.range(0));
  // Every field reads as 0x5A5A5A5A, about 1.5 billion, so the sum passes 32 bits after a few
  // fields and needs a 64-bit total.
  const Bytes data(static_cast<std::size_t>(count) * 4, 0x5A);
  for (auto _ : state) {
    ByteBuffer buffer{Bytes(data)};
    std::int64_t sum = 0;
    for (std::int32_t i = 0; i < count; ++i) sum += buffer.ReadInt32();
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * count * 4);
}
// The same fields through a ByteReader over the run, taken from the buffer with one check.
void ReadBulkByteReader(benchmark::State& state) {
  const auto count = static_cast<std::int32_t>(state.range(0));
  const Bytes data(static_cast<std::size_t>(count) * 4, 0x5A);
  for (auto _ : state) {
    ByteBuffer buffer{Bytes(data)};
    // The reader works on bytes held by the buffer, so the buffer must stay alive until the loop
    // is done.
    ByteReader fields(buffer.ReadSpan(static_cast<std::size_t>(count) * 4));
    std::int64_t sum = 0;
    for (std::int32_t i = 0; i < count; ++i) sum += fields.ReadInt32();
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * count * 4);
}
void ReadBulkReference(benchmark::State& state) {
  const auto count = static_cast<std::int32_t>(state.range(0));
  const Bytes data(static_cast<std::size_t>(count) * 4, 0x5A);
  for (auto _ : state) {
    // This copy matches the one that fills the ByteBuffer in the other two read cases.
    const Bytes copy(data);
    const std::uint8_t* p = copy.data();
    std::int64_t sum = 0;
    for (std::int32_t i = 0; i < count; ++i, p += 4) {
      sum += static_cast<std::int32_t>((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                       (std::uint32_t{p[2]} << 8) | p[3]);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * count * 4);
}

}  // namespace

BENCHMARK(WriteMessageByteBuffer)->Name("WriteMessage/ByteBuffer");
BENCHMARK(WriteMessageReference)->Name("WriteMessage/Reference");
BENCHMARK(ReadMessageByteBuffer)->Name("ReadMessage/ByteBuffer");
BENCHMARK(ReadMessageReference)->Name("ReadMessage/Reference");
// 16 KiB, and the largest body a frame can carry (64 KiB).
BENCHMARK(WriteBulkByteBuffer)->Name("WriteBulk16K/ByteBuffer")->Arg(4096);
BENCHMARK(WriteBulkReference)->Name("WriteBulk16K/Reference")->Arg(4096);
// 16383 fields make 65,532 bytes; one more would give 65,536, beyond what 16 bits can count.
BENCHMARK(WriteBulkByteBuffer)->Name("WriteBulk64K/ByteBuffer")->Arg(16383);
BENCHMARK(WriteBulkReference)->Name("WriteBulk64K/Reference")->Arg(16383);
BENCHMARK(ReadBulkByteBuffer)->Name("ReadBulk64K/ByteBuffer")->Arg(16383);
BENCHMARK(ReadBulkByteReader)->Name("ReadBulk64K/ByteReader")->Arg(16383);
BENCHMARK(ReadBulkReference)->Name("ReadBulk64K/Reference")->Arg(16383);

int main(int argc, char** argv) {
  if (!BenchSupport::InitializeInterleaved(argc, argv)) return 1;
  BenchSupport::RatioReporter reporter;
  reporter.KeepFastest();
  // These names must equal the part before the slash in the registered case names.
  for (const char* group : {"WriteMessage", "ReadMessage", "WriteBulk16K", "WriteBulk64K", "ReadBulk64K"})
    reporter.SetAim(group, "1.5x");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios("ByteBuffer / hand-written reference, same run, fastest of the repetitions:");
  benchmark::Shutdown();
  return 0;
}
