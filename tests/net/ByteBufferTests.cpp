/*
 * Pins down the binary format and cursor rules of ByteBuffer, and checks that ByteReader decodes
 * the same bytes. Three tables drive the first tests: what a write leaves, what a read returns and
 * consumes, and which accesses throw. The later tests cover length, growth, ownership of the bytes
 * and size limits. Two separate numbers matter throughout: the cursor, which reads and writes
 * share and where ToArray() and Written() stop, and Length(), where rawBuffer() stops and which
 * may lie far past the last written byte. Reading written bytes back from the same buffer
 * therefore needs SetPosition() first.
 */
#include "net/ByteBuffer.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/Errors.h"
#include "net/ByteReader.h"

namespace HarlGame::Network {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Puts the separator in front of a byte only when out already holds something, so {0x01, 0xAB}
// becomes "01 AB" and an empty span gives an empty string.
std::string Hex(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (std::uint8_t b : bytes) out += fmt::format("{}{:02X}", out.empty() ? "" : " ", b);
  return out;
}

// Expected once for each rejected piece, not once for each bad byte: E4 B8 cut short by the count
// gives one, and so does the overlong pair C0 80.
const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// One row of the write table. The size of expected doubles as the cursor position the write must
// end on, since each row starts with a new buffer.
struct WriteCase {
  const char* name;
  std::function<void(ByteBuffer&)> write;
  Bytes expected;
};

// Multi-byte integers go out high byte first. WriteDouble stores no floating-point bits but a
// 64-bit integer: the fraction is cut toward zero (-3.9 becomes -3, ending in FD), NaN becomes 0,
// and values out of range stop at the largest or smallest integer.
TEST(ByteBufferTest, WritesTheExactBytes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Varints carry seven bits per byte, lowest first, with 0x80 set while more follow: 300 is 2 *
  // 128 + 44, so 44 | 0x80 = AC and then 02. Negative values go out as their unsigned 32-bit
  // pattern, which makes -1 five bytes long, the last holding the four remaining bits.
  const std::vector<WriteCase> cases = {
      {"WriteByte 0x80", [](ByteBuffer& b) { b.WriteByte(0x80); }, {0x80}},
      {"WriteUInt8 255", [](ByteBuffer& b) { b.WriteUInt8(255); }, {0xFF}},
      {"WriteInt8 -128", [](ByteBuffer& b) { b.WriteInt8(-128); }, {0x80}},
      {"WriteInt8 -1", [](ByteBuffer& b) { b.WriteInt8(-1); }, {0xFF}},
      {"heartbeat body",
       [](ByteBuffer& b) {
         // 10000 is 0x2710, so the two writes together must give 27 10 00 with no padding between
         // them.
         b.WriteUShort(10000);
         b.WriteByte(0);
       },
       {0x27, 0x10, 0x00}},
      {"WriteUInt16 1", [](ByteBuffer& b) { b.WriteUInt16(1); }, {0x00, 0x01}},
      {"WriteUShort 0xFFFE", [](ByteBuffer& b) { b.WriteUShort(0xFFFE); }, {0xFF, 0xFE}},
      {"WriteShort -2", [](ByteBuffer& b) { b.WriteShort(-2); }, {0xFF, 0xFE}},
      {"WriteInt16 -32768", [](ByteBuffer& b) { b.WriteInt16(-32768); }, {0x80, 0x00}},
      {"WriteInt32 -2", [](ByteBuffer& b) { b.WriteInt32(-2); }, {0xFF, 0xFF, 0xFF, 0xFE}},
      {"WriteUInt32 0x01020304", [](ByteBuffer& b) { b.WriteUInt32(0x01020304); }, {0x01, 0x02, 0x03, 0x04}},
      {"WriteDouble 3.9", [](ByteBuffer& b) { b.WriteDouble(3.9); }, {0, 0, 0, 0, 0, 0, 0, 3}},
      {"WriteDouble -3.9",
       [](ByteBuffer& b) { b.WriteDouble(-3.9); },
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD}},
      {"WriteDouble -1",
       [](ByteBuffer& b) { b.WriteDouble(-1); },
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"WriteDouble 2^40+0.5",
       [](ByteBuffer& b) { b.WriteDouble(1099511627776.5); },
       {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"WriteDouble NaN", [nan](ByteBuffer& b) { b.WriteDouble(nan); }, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"WriteDouble +inf",
       [inf](ByteBuffer& b) { b.WriteDouble(inf); },
       {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"WriteDouble -1e300",
       [](ByteBuffer& b) { b.WriteDouble(-1e300); },
       {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"WriteUTF8 empty", [](ByteBuffer& b) { b.WriteUTF8(""); }, {0x00, 0x00}},
      {"WriteUTF8 counts bytes",
       [](ByteBuffer& b) { b.WriteUTF8("h\xC3\xA9"); },
       {0x00, 0x03, 0x68, 0xC3, 0xA9}},
      {"WriteUTF8 Chinese", [](ByteBuffer& b) { b.WriteUTF8("中"); }, {0x00, 0x03, 0xE4, 0xB8, 0xAD}},
      {"WriteBytes",
       [](ByteBuffer& b) {
         // Blocks and strings share one layout: a two-byte count of bytes, then the bytes
         // themselves. An empty block is still the two count bytes.
         b.WriteBytes(Bytes{1, 2, 3});
       },
       {0x00, 0x03, 0x01, 0x02, 0x03}},
      {"WriteBytes empty", [](ByteBuffer& b) { b.WriteBytes(Bytes{}); }, {0x00, 0x00}},
      {"WriteVarInt 0", [](ByteBuffer& b) { b.WriteVarInt(0); }, {0x00}},
      {"WriteVarInt 127", [](ByteBuffer& b) { b.WriteVarInt(127); }, {0x7F}},
      {"WriteVarInt 128", [](ByteBuffer& b) { b.WriteVarInt(128); }, {0x80, 0x01}},
      {"WriteVarInt 300", [](ByteBuffer& b) { b.WriteVarInt(300); }, {0xAC, 0x02}},
      {"WriteVarInt -1", [](ByteBuffer& b) { b.WriteVarInt(-1); }, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {"WriteVarInt int max",
       [](ByteBuffer& b) { b.WriteVarInt(std::numeric_limits<std::int32_t>::max()); },
       {0xFF, 0xFF, 0xFF, 0xFF, 0x07}},
      {"WriteVarInt int min",
       [](ByteBuffer& b) { b.WriteVarInt(std::numeric_limits<std::int32_t>::min()); },
       {0x80, 0x80, 0x80, 0x80, 0x08}},
  };
  for (const auto& c : cases) {
    ByteBuffer buffer;
    c.write(buffer);
    // ToArray() stops at the cursor; rawBuffer() would also show the unused zeros of the initial
    // 32 bytes.
    EXPECT_EQ(Hex(buffer.ToArray()), Hex(c.expected)) << c.name;
    EXPECT_EQ(buffer.Position(), static_cast<std::int32_t>(c.expected.size())) << c.name;
  }
}

// One row of the read table. The result is turned into text so that numbers, strings and blocks
// fit one type. The end position is kept apart from the input size because several rows carry
// extra bytes that the read must leave alone.
struct ReadCase {
  const char* name;
  Bytes input;
  std::function<std::string(ByteBuffer&)> read;
  std::string expected;
  std::int32_t endPosition;
};

TEST(ByteBufferTest, ReadsTheExactValues) {
  // Formats 8-bit values as numbers, not characters, so the byte 0x80 compares as "128" or "-128"
  // depending on the type returned.
  auto num = [](auto v) { return fmt::format("{}", v); };
  // Signed reads reinterpret the same bits: 9C 40 is 40000, and 40000 - 65536 = -25536. A varint
  // that runs into the end of the array yields what it has so far, so 81 81 is 1 + 128 = 129. One
  // longer than five bytes is consumed up to its first byte below 0x80, and the bits past 32 are
  // dropped. Bad UTF-8 never moves the cursor off course, as the count alone decides where it
  // ends.
  const std::vector<ReadCase> cases = {
      {"ReadByte 80", {0x80}, [&](ByteBuffer& b) { return num(b.ReadByte()); }, "128", 1},
      {"ReadUInt8 80", {0x80}, [&](ByteBuffer& b) { return num(b.ReadUInt8()); }, "128", 1},
      {"ReadInt8 80", {0x80}, [&](ByteBuffer& b) { return num(b.ReadInt8()); }, "-128", 1},
      {"ReadUInt16 FF FE", {0xFF, 0xFE}, [&](ByteBuffer& b) { return num(b.ReadUInt16()); }, "65534", 2},
      {"ReadUShort FF FE", {0xFF, 0xFE}, [&](ByteBuffer& b) { return num(b.ReadUShort()); }, "65534", 2},
      {"ReadInt16 FF FE", {0xFF, 0xFE}, [&](ByteBuffer& b) { return num(b.ReadInt16()); }, "-2", 2},
      {"ReadShort 9C 40", {0x9C, 0x40}, [&](ByteBuffer& b) { return num(b.ReadShort()); }, "-25536", 2},
      {"ReadUInt32",
       {0xFF, 0xFF, 0xFF, 0xFE},
       [&](ByteBuffer& b) { return num(b.ReadUInt32()); },
       "4294967294",
       4},
      {"ReadInt32", {0xFF, 0xFF, 0xFF, 0xFE}, [&](ByteBuffer& b) { return num(b.ReadInt32()); }, "-2", 4},
      {"ReadInt32 high byte first",
       {0x01, 0x02, 0x03, 0x04},
       [&](ByteBuffer& b) { return num(b.ReadInt32()); },
       "16909060",
       4},
      {"ReadDouble 3", {0, 0, 0, 0, 0, 0, 0, 3}, [&](ByteBuffer& b) { return num(b.ReadDouble()); }, "3", 8},
      {"ReadDouble -1", Bytes(8, 0xFF), [&](ByteBuffer& b) { return num(b.ReadDouble()); }, "-1", 8},
      {"ReadDouble 2^40",
       {0, 0, 1, 0, 0, 0, 0, 0},
       [&](ByteBuffer& b) { return num(b.ReadDouble()); },
       "1099511627776",
       8},
      {"ReadUTF8 empty", {0x00, 0x00}, [](ByteBuffer& b) { return b.ReadUTF8(); }, "", 2},
      {"ReadUTF8 Chinese",
       {0x00, 0x03, 0xE4, 0xB8, 0xAD, 0x41},
       [](ByteBuffer& b) { return b.ReadUTF8(); },
       "中",
       5},
      {"ReadUTF8 invalid byte",
       {0x00, 0x03, 0x41, 0xFF, 0x42},
       [](ByteBuffer& b) { return b.ReadUTF8(); },
       "A" + kReplacement + "B",
       5},
      {"ReadUTF8 cut sequence",
       {0x00, 0x02, 0xE4, 0xB8, 0xAD},
       [](ByteBuffer& b) { return b.ReadUTF8(); },
       kReplacement,
       4},
      {"ReadUTF8 broken sequence",
       {0x00, 0x03, 0xE4, 0x41, 0x42},
       [](ByteBuffer& b) { return b.ReadUTF8(); },
       kReplacement + "AB",
       5},
      // Well-formed only: overlong forms, surrogates and code points past U+10FFFF are invalid too, also
      // after a run of ASCII long enough to be taken in words.
      {"ReadUTF8 overlong",
       {0x00, 0x04, 0x41, 0xC0, 0x80, 0x42},
       [](ByteBuffer& b) { return b.ReadUTF8(); },
       "A" + kReplacement + "B",
       6},
      {"ReadUTF8 overlong three bytes",
       {0x00, 0x03, 0xE0, 0x80, 0xAF},
       [](ByteBuffer& b) { return b.ReadUTF8(); },
       kReplacement,
       5},
      {"ReadUTF8 surrogate",
       {0x00, 0x0C, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 0xED, 0xA0, 0x80},
       [](ByteBuffer& b) { return b.ReadUTF8(); },
       "abcdefghi" + kReplacement,
       14},
      {"ReadUTF8 past U+10FFFF",
       {0x00, 0x04, 0xF4, 0x90, 0x80, 0x80},
       [](ByteBuffer& b) { return b.ReadUTF8(); },
       kReplacement,
       6},
      {"ReadUTF8 four bytes and ASCII words",
       {0x00, 0x0D, 0xF0, 0x9F, 0x98, 0x80, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0xC3},
       [](ByteBuffer& b) { return b.ReadUTF8(); },
       "\xF0\x9F\x98\x80"
       "abcdefgh" +
           kReplacement,
       15},
      {"ReadUTF8 largest code point",
       {0x00, 0x04, 0xF4, 0x8F, 0xBF, 0xBF},
       [](ByteBuffer& b) { return b.ReadUTF8(); },
       "\xF4\x8F\xBF\xBF",
       6},
      {"ReadBytes",
       {0x00, 0x02, 0x09, 0x08, 0x07},
       [](ByteBuffer& b) { return Hex(b.ReadBytes()); },
       "09 08",
       4},
      {"ReadBytes empty", {0x00, 0x00}, [](ByteBuffer& b) { return Hex(b.ReadBytes()); }, "", 2},
      {"ReadVarInt 7F", {0x7F, 0x01}, [&](ByteBuffer& b) { return num(b.ReadVarInt()); }, "127", 1},
      {"ReadVarInt 80 01", {0x80, 0x01}, [&](ByteBuffer& b) { return num(b.ReadVarInt()); }, "128", 2},
      {"ReadVarInt AC 02", {0xAC, 0x02}, [&](ByteBuffer& b) { return num(b.ReadVarInt()); }, "300", 2},
      {"ReadVarInt -1",
       {0xFF, 0xFF, 0xFF, 0xFF, 0x0F},
       [&](ByteBuffer& b) { return num(b.ReadVarInt()); },
       "-1",
       5},
      {"ReadVarInt int min",
       {0x80, 0x80, 0x80, 0x80, 0x08},
       [&](ByteBuffer& b) { return num(b.ReadVarInt()); },
       "-2147483648",
       5},
      {"ReadVarInt ends at the array's end",
       {0xAC},
       [&](ByteBuffer& b) { return num(b.ReadVarInt()); },
       "44",
       1},
      {"ReadVarInt cut after two",
       {0x81, 0x81},
       [&](ByteBuffer& b) { return num(b.ReadVarInt()); },
       "129",
       2},
      {"ReadVarInt longer than five",
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x05},
       [&](ByteBuffer& b) { return num(b.ReadVarInt()); },
       "-1",
       6},
  };
  for (const auto& c : cases) {
    // The row is const and the buffer keeps the vector it is given, so it gets a copy.
    ByteBuffer buffer{Bytes(c.input)};
    EXPECT_EQ(c.read(buffer), c.expected) << c.name;
    EXPECT_EQ(buffer.Position(), c.endPosition) << c.name;
  }
}

// One row of the failure table: the cursor is put at position over input, then access must throw.
struct FailCase {
  const char* name;
  Bytes input;
  std::int32_t position;
  std::function<void(ByteBuffer&)> access;
};

TEST(ByteBufferTest, AccessOutsideTheArrayThrowsOutOfRange) {
  // A fixed-size read needs all its bytes, and a count must fit what follows it: 00 05 promises
  // five bytes where two remain. ReadVarInt tolerates a missing last byte but not a missing first
  // one. ToArray() may stop exactly at the end, so position 5 is the first bad one for four bytes.
  // For the far write, growth would give only 4 + 1 + 1024 = 1029 bytes, well short of 5000.
  const std::vector<FailCase> cases = {
      {"ReadByte at end", {}, 0, [](ByteBuffer& b) { b.ReadByte(); }},
      {"ReadInt8 past end", {1}, 2, [](ByteBuffer& b) { b.ReadInt8(); }},
      {"ReadUShort one byte left", {1}, 0, [](ByteBuffer& b) { b.ReadUShort(); }},
      {"ReadShort one byte left", {1, 2, 3}, 2, [](ByteBuffer& b) { b.ReadShort(); }},
      {"ReadInt32 three bytes", {1, 2, 3}, 0, [](ByteBuffer& b) { b.ReadInt32(); }},
      {"ReadUInt32 three bytes", {1, 2, 3}, 0, [](ByteBuffer& b) { b.ReadUInt32(); }},
      {"ReadDouble seven bytes", Bytes(7, 0), 0, [](ByteBuffer& b) { b.ReadDouble(); }},
      {"ReadUTF8 count beyond end", {0x00, 0x05, 0x41, 0x42}, 0, [](ByteBuffer& b) { b.ReadUTF8(); }},
      {"ReadUTF8 without count", {0x00}, 0, [](ByteBuffer& b) { b.ReadUTF8(); }},
      {"ReadBytes count beyond end", {0x00, 0x01}, 0, [](ByteBuffer& b) { b.ReadBytes(); }},
      {"ReadVarInt at end", {0x01}, 1, [](ByteBuffer& b) { b.ReadVarInt(); }},
      {"ReadByte negative position", {1, 2}, -1, [](ByteBuffer& b) { b.ReadByte(); }},
      {"ReadVarInt negative position", {1, 2}, -1, [](ByteBuffer& b) { b.ReadVarInt(); }},
      {"WriteByte negative position", Bytes(4, 0), -1, [](ByteBuffer& b) { b.WriteByte(1); }},
      // Growth adds what the write needs plus 1024, which does not reach a cursor set far beyond the end.
      {"WriteByte far past end", Bytes(4, 0), 5000, [](ByteBuffer& b) { b.WriteByte(1); }},
      {"ToArray past end", Bytes(4, 0), 5, [](ByteBuffer& b) { b.ToArray(); }},
      {"ToArray negative", Bytes(4, 0), -1, [](ByteBuffer& b) { b.ToArray(); }},
  };
  for (const auto& c : cases) {
    ByteBuffer buffer{Bytes(c.input)};
    // SetPosition() accepts negative and too large positions. It stands outside EXPECT_THROW, so
    // the range check has to come from the access itself.
    buffer.SetPosition(c.position);
    EXPECT_THROW(c.access(buffer), Engine::OutOfRangeError) << c.name;
  }
}

TEST(ByteBufferTest, NewBufferIsThirtyTwoZeroBytes) {
  ByteBuffer buffer;
  EXPECT_EQ(buffer.Length(), 32);
  EXPECT_EQ(buffer.Position(), 0);
  // Length 32 does not mean 32 bytes of content: with the cursor at 0 there is nothing to hand
  // out.
  EXPECT_TRUE(buffer.ToArray().empty());
  EXPECT_EQ(Hex(buffer.rawBuffer()), Hex(Bytes(32, 0)));
  EXPECT_TRUE(ByteBuffer::IsBigEndian);
}

TEST(ByteBufferTest, GrowsByWhatTheWriteNeedsPlus1024) {
  ByteBuffer bytes;
  // Fills the initial array to its last byte; a write that just fits must not grow it.
  for (int i = 0; i < 32; ++i) bytes.WriteByte(static_cast<std::uint8_t>(i + 1));
  EXPECT_EQ(bytes.Length(), 32);
  bytes.WriteByte(33);
  EXPECT_EQ(bytes.Length(), 32 + 1 + 1024);
  const Bytes written = bytes.ToArray();
  ASSERT_EQ(written.size(), 33u);
  // Growth must keep the old content: the bytes 1 to 33 come back in order.
  for (int i = 0; i < 33; ++i) EXPECT_EQ(written[i], i + 1);
  EXPECT_EQ(bytes.rawBuffer()[33], 0);
  EXPECT_EQ(bytes.rawBuffer().back(), 0);

  // A body grows on its own after its prefix: 2 bytes fit the 32, then 100 more are needed.
  ByteBuffer block;
  block.WriteBytes(Bytes(100, 7));
  EXPECT_EQ(block.Length(), 32 + 100 + 1024);

  ByteBuffer wide;
  wide.SetPosition(30);
  // The first half ends at 34, two bytes past the end, yet growth adds the full four it writes,
  // not the two it lacks. The second half ends at 38 and fits. A single 8-byte write would have
  // given 32 + 8 + 1024 instead.
  wide.WriteDouble(1);  // as two 4-byte writes: the first grows, the second fits
  EXPECT_EQ(wide.Length(), 32 + 4 + 1024);
}

// Length follows the rule at every size while the memory behind it grows otherwise; the bytes past what was
// written read as zeros wherever they are looked at, also in a copy.
TEST(ByteBufferTest, GrownArrayKeepsItsLengthAndZeroTail) {
  ByteBuffer bulk;
  // Eight values fit the first 32 bytes, and each growth of 1028 makes room for 257 more. The
  // other 16375 therefore need 64 growths, which gives 32 + 64 * 1028 = 65824.
  for (std::int32_t i = 0; i < 16383; ++i) bulk.WriteInt32(i * 7919);
  EXPECT_EQ(bulk.Length(), 32 + 64 * (4 + 1024));
  const Bytes written = bulk.ToArray();
  ASSERT_EQ(written.size(), 16383u * 4);
  // Works on a copy because the size of written is still needed below to find where the zero tail
  // starts.
  ByteBuffer back{Bytes(written)};
  for (std::int32_t i = 0; i < 16383; ++i) ASSERT_EQ(back.ReadInt32(), i * 7919) << i;
  const auto whole = bulk.rawBuffer();
  ASSERT_EQ(whole.size(), 65824u);
  // 16383 * 4 = 65532 bytes were written, so the last 292 have to be zeros.
  EXPECT_EQ(Hex(whole.subspan(written.size())), Hex(Bytes(65824 - written.size(), 0)));

  ByteBuffer small;
  // The 33rd byte grows the array to 32 + 1 + 1024 = 1057; the remaining seven fit. The cursor
  // stays at 40, where the tail begins.
  for (int i = 0; i < 40; ++i) small.WriteByte(0xAB);
  ASSERT_EQ(small.Length(), 1057);
  EXPECT_EQ(small.ReadInt32(), 0);  // right after the written bytes
  // The last four bytes, 1053 to 1056. Reading them leaves the cursor at 1057, so the single read
  // that follows is out of range.
  small.SetPosition(1053);
  EXPECT_EQ(small.ReadUInt32(), 0u);
  EXPECT_THROW(small.ReadByte(), Engine::OutOfRangeError);
  small.SetPosition(1000);
  small.WriteByte(7);  // into the tail: the bytes before it stay zero
  small.SetPosition(40);
  // Eight zero bytes make the integer 0. The cursor moves from 40 to 48, and that is why the
  // copy's ToArray() below has 48 bytes: a copy takes the cursor along.
  EXPECT_EQ(small.ReadDouble(), 0.0);
  const ByteBuffer copy(small);
  EXPECT_EQ(copy.Length(), 1057);
  EXPECT_EQ(copy.ToArray().size(), 48u);
  // The original and its copy must look alike on both sides of each border: the last written byte
  // at 39, the zeros after it, and the lone 7 at 1000.
  for (const ByteBuffer* buffer : {static_cast<const ByteBuffer*>(&small), &copy}) {
    const auto bytes = buffer->rawBuffer();
    ASSERT_EQ(bytes.size(), 1057u);
    EXPECT_EQ(bytes[39], 0xAB);
    EXPECT_EQ(bytes[40], 0);
    EXPECT_EQ(bytes[999], 0);
    EXPECT_EQ(bytes[1000], 7);
    EXPECT_EQ(bytes[1001], 0);
  }

  // A varint whose continuation bytes run up to the end of what memory holds ends at the zero after them.
  ByteBuffer ones;
  for (int i = 0; i < 128; ++i) ones.WriteByte(0xFF);
  ones.SetPosition(124);
  // Bytes 124 to 127 each give seven one bits, 28 in all. The zero at 128 adds nothing but ends
  // the number, so it is consumed too and the cursor stops at 129.
  EXPECT_EQ(ones.ReadVarInt(), 0x0FFFFFFF);
  EXPECT_EQ(ones.Position(), 129);
  // Single bytes read further into the tail, each making more of it.
  ones.SetPosition(300);
  EXPECT_EQ(ones.ReadVarInt(), 0);
  ones.SetPosition(600);
  EXPECT_EQ(ones.ReadInt8(), 0);
  ones.SetPosition(1056);  // the last byte of the 1057
  EXPECT_EQ(ones.ReadByte(), 0);

  // The written bytes in place: what a send copies.
  ByteBuffer message;
  message.WriteUShort(1001);
  message.WriteByte(0);
  // Written() is a view of the buffer's own memory, unlike ToArray(), and it covers just the bytes
  // before the cursor.
  EXPECT_EQ(message.Written().data(), message.rawBuffer().data());
  EXPECT_EQ(Hex(message.Written()), "03 E9 00");
  message.SetPosition(1100);
  // The cursor lies beyond the 32 bytes of the array, so there is no such run to show;
  // SetPosition() alone grew nothing.
  EXPECT_THROW(message.Written(), Engine::OutOfRangeError);
}

// A run taken with one check reads as the buffer's own reads would; past the run or the array it throws.
TEST(ByteBufferTest, ReadSpanGivesARunThatAByteReaderDecodes) {
  ByteBuffer out;
  out.WriteByte(0x80);
  out.WriteShort(-2);
  out.WriteUInt32(4000000000u);
  out.WriteDouble(-123456789012.0);
  out.WriteInt32(-5);
  ByteBuffer in{out.ToArray()};
  EXPECT_EQ(in.ReadByte(), 0x80);
  // Takes the short, the unsigned integer and the double as one run, leaving the first byte before
  // it and the last integer after it.
  const auto run = in.ReadSpan(2 + 4 + 8);
  // The run points into the buffer's array, one byte in, and is not a copy.
  EXPECT_EQ(run.data(), in.rawBuffer().data() + 1);
  // The cursor passes the whole run at once, 1 + 14 = 15. The reader then keeps its own place, and
  // what it reads does not move this cursor.
  EXPECT_EQ(in.Position(), 15);
  ByteReader fields(run);
  EXPECT_EQ(fields.ReadShort(), -2);
  EXPECT_EQ(fields.ReadUInt32(), 4000000000u);
  EXPECT_EQ(fields.Remaining(), 8u);
  EXPECT_EQ(fields.ReadDouble(), -123456789012.0);
  EXPECT_THROW(fields.ReadByte(), Engine::OutOfRangeError);  // the field after the run is not in it
  EXPECT_EQ(in.ReadInt32(), -5);
  in.SetPosition(0);
  // The message has 1 + 2 + 4 + 8 + 4 = 19 bytes, so a run of 20 is one too long even from the
  // start.
  EXPECT_THROW(in.ReadSpan(20), Engine::OutOfRangeError);

  const Bytes written = out.ToArray();
  ByteReader all(written);
  // Reads the same bytes with the opposite signedness: 0x80 is -128, -2 is 65534, 4000000000 -
  // 2^32 is -294967296, and -5 is 2^32 - 5.
  EXPECT_EQ(all.ReadInt8(), -128);
  EXPECT_EQ(all.ReadUShort(), 65534);
  EXPECT_EQ(all.ReadInt32(), -294967296);
  EXPECT_EQ(all.ReadDouble(), -123456789012.0);
  EXPECT_EQ(all.ReadUInt32(), 4294967291u);
  EXPECT_THROW(all.ReadByte(), Engine::OutOfRangeError);

  ByteBuffer grown;
  // A cursor past the end is fine for a write if growth reaches it: 32 + 1 + 1024 = 1057 covers
  // position 40.
  grown.SetPosition(40);
  grown.WriteByte(1);  // Length 1057: a run in the zero tail reads as zeros
  grown.SetPosition(1000);
  EXPECT_EQ(Hex(grown.ReadSpan(4)), "00 00 00 00");
}

TEST(ByteBufferTest, WrapsReceivedBytesWithoutCopying) {
  Bytes frame = {0x00, 0x65, 0xAA};
  // Taken before the move, since frame gives up its array; the same address afterwards proves that
  // no bytes were copied.
  const std::uint8_t* storage = frame.data();
  ByteBuffer buffer{std::move(frame)};
  EXPECT_EQ(buffer.rawBuffer().data(), storage);
  EXPECT_EQ(buffer.Length(), 3);
  EXPECT_EQ(buffer.ReadShort(), 101);
  EXPECT_EQ(buffer.Position(), 2);
}

// A buffer over bytes that another owner keeps (a received frame where it arrived): reads and writes that
// fit use those bytes, a growing write moves to an array of its own, and a copy never shares them.
TEST(ByteBufferTest, WrapsBytesKeptByAnOwner) {
  // The EE at each end lies outside the view and shows any access that strays past it.
  auto storage = std::make_shared<Bytes>(Bytes{0xEE, 0x03, 0xE9, 0x00, 0x07, 0xEE});
  // The view covers the four middle bytes, and the buffer holds a share of the owner, so the
  // storage outlives other holders.
  ByteBuffer buffer(std::span<std::uint8_t>(*storage).subspan(1, 4), storage);
  EXPECT_EQ(storage.use_count(), 2);
  EXPECT_EQ(buffer.Length(), 4);
  EXPECT_EQ(buffer.rawBuffer().data(), storage->data() + 1);
  EXPECT_EQ(buffer.ReadShort(), 1001);
  // The read moved the cursor to 2, so this overwrites the last two bytes of the view, which are
  // bytes 3 and 4 of the storage.
  buffer.WriteUShort(0x0102);
  EXPECT_EQ(Hex(*storage), "EE 03 E9 01 02 EE");
  EXPECT_THROW(buffer.ReadByte(), Engine::OutOfRangeError);  // the owner's bytes beyond the view are not its

  ByteBuffer copy(buffer);
  copy.SetPosition(0);
  copy.WriteByte(0x55);
  EXPECT_EQ(Hex(*storage), "EE 03 E9 01 02 EE");
  EXPECT_EQ(Hex(copy.rawBuffer()), "55 E9 01 02");

  // The failed read left the cursor at 4, so this byte goes right after the view. Writing it in
  // place would overwrite the owner's closing EE.
  buffer.WriteByte(0x09);  // past the view: grows into its own array and lets the owner go
  EXPECT_EQ(storage.use_count(), 1);
  EXPECT_EQ(buffer.Length(), 4 + 1 + 1024);
  EXPECT_EQ(Hex(buffer.ToArray()), "03 E9 01 02 09");
  EXPECT_EQ(Hex(*storage), "EE 03 E9 01 02 EE");

  ByteBuffer moved(std::move(copy));
  EXPECT_EQ(Hex(moved.rawBuffer()), "55 E9 01 02");
}

TEST(ByteBufferTest, WritesOverwriteAtTheCursor) {
  ByteBuffer buffer{Bytes{1, 2, 3, 4}};
  buffer.SetPosition(1);
  buffer.WriteByte(9);
  EXPECT_EQ(Hex(buffer.rawBuffer()), "01 09 03 04");
  // Includes the untouched byte before the cursor and leaves out the two after it.
  EXPECT_EQ(Hex(buffer.ToArray()), "01 09");
  EXPECT_EQ(buffer.Length(), 4);
}

TEST(ByteBufferTest, BlockLongerThanItsCountCanSayIsRejectedUnwritten) {
  ByteBuffer buffer;
  buffer.WriteByte(5);
  // The count has two bytes, so 65535 is the largest size it can state and 65536 is the first to
  // be refused.
  EXPECT_THROW(buffer.WriteUTF8(std::string(65536, 'x')), Engine::ArgumentError);
  EXPECT_THROW(buffer.WriteBytes(Bytes(70000, 1)), Engine::ArgumentError);
  // The size is checked before the count goes out: neither refused call left a prefix or moved the
  // cursor.
  EXPECT_EQ(Hex(buffer.ToArray()), "05");

  buffer.WriteUTF8(std::string(65535, 'x'));
  EXPECT_EQ(buffer.Position(), 1 + 2 + 65535);
  // Back to the count, just after the single byte written first.
  buffer.SetPosition(1);
  EXPECT_EQ(buffer.ReadUTF8().size(), 65535u);
}

// The format carries no type marks, so the reads must follow the order and types of the writes.
TEST(ByteBufferTest, MessageRoundTrips) {
  ByteBuffer out;
  out.WriteShort(-25536);
  out.WriteByte(0);
  out.WriteInt32(std::numeric_limits<std::int32_t>::min());
  out.WriteUInt32(4000000000u);
  out.WriteUTF8("登录 ok");
  out.WriteVarInt(-300);
  out.WriteDouble(-123456789012.75);
  out.WriteBytes(Bytes{0, 255, 128});
  out.WriteInt8(-5);

  ByteBuffer in{out.ToArray()};
  EXPECT_EQ(in.ReadShort(), -25536);
  EXPECT_EQ(in.ReadByte(), 0);
  EXPECT_EQ(in.ReadInt32(), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(in.ReadUInt32(), 4000000000u);
  EXPECT_EQ(in.ReadUTF8(), "登录 ok");
  EXPECT_EQ(in.ReadVarInt(), -300);
  // The .75 is lost on the way out, as WriteDouble keeps only the whole part.
  EXPECT_EQ(in.ReadDouble(), -123456789012.0);
  EXPECT_EQ(in.ReadBytes(), (Bytes{0, 255, 128}));
  EXPECT_EQ(in.ReadInt8(), -5);
  // Nothing is left over, so each read took as many bytes as its write produced.
  EXPECT_EQ(in.Position(), in.Length());
}

}  // namespace
}  // namespace HarlGame::Network
