/*
 * Converts between raw byte streams and the messages inside them, with integers written high byte
 * first. BodyWriter builds a body that AppendServerFrame or ClientFrameBytes puts behind a header;
 * in the other direction TakeClientFrame cuts whole frames out of received bytes and BodyReader
 * picks a body apart. Lengths travel as 16 bits, so the building side refuses larger blocks and
 * bodies before narrowing the size. The reader's fields all pass through one bounds check, Need,
 * which throws ProtocolError.
 */
#include "GameProtocol.h"

#include <algorithm>
#include <string>

namespace HarlServer {

BodyWriter& BodyWriter::U8(std::uint8_t v) {
  m_bytes.push_back(v);
  return *this;
}

BodyWriter& BodyWriter::U16(std::uint16_t v) {
  m_bytes.push_back(static_cast<std::uint8_t>(v >> 8));
  m_bytes.push_back(static_cast<std::uint8_t>(v));
  return *this;
}

BodyWriter& BodyWriter::I32(std::int32_t v) {
  // Shifting the unsigned form yields the two's complement bytes: -2 goes out as FF FF FF FE.
  const auto u = static_cast<std::uint32_t>(v);
  for (int shift = 24; shift >= 0; shift -= 8) m_bytes.push_back(static_cast<std::uint8_t>(u >> shift));
  return *this;
}

BodyWriter& BodyWriter::Text(std::string_view text) {
  return Block({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

BodyWriter& BodyWriter::Block(std::span<const std::uint8_t> bytes) {
  // Checked before anything is appended, so a refused block leaves the body as it was.
  if (bytes.size() > kMaxBody) throw ProtocolError("block of " + std::to_string(bytes.size()) + " bytes");
  U16(static_cast<std::uint16_t>(bytes.size()));
  m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
  return *this;
}

// Returns a view into the caller's buffer, which must outlive the reader. m_pos never passes the
// end, so the subtraction cannot wrap, and a failed call does not move it.
std::span<const std::uint8_t> BodyReader::Need(std::size_t size) {
  if (m_body.size() - m_pos < size) {
    throw ProtocolError("body of " + std::to_string(m_body.size()) + " bytes ends inside a field at " +
                        std::to_string(m_pos));
  }
  auto field = m_body.subspan(m_pos, size);
  m_pos += size;
  return field;
}

std::uint16_t BodyReader::U16() {
  auto f = Need(2);
  return static_cast<std::uint16_t>((f[0] << 8) | f[1]);
}

std::int32_t BodyReader::I32() {
  auto f = Need(4);
  return static_cast<std::int32_t>((std::uint32_t{f[0]} << 24) | (std::uint32_t{f[1]} << 16) |
                                   (std::uint32_t{f[2]} << 8) | std::uint32_t{f[3]});
}

std::string BodyReader::Text() {
  auto f = Need(U16());
  return {reinterpret_cast<const char*>(f.data()), f.size()};
}

Bytes BodyReader::Block() {
  auto f = Need(U16());
  return {f.begin(), f.end()};
}

void AppendServerFrame(Bytes& out, std::uint16_t id, std::span<const std::uint8_t> body) {
  if (body.size() > kMaxBody) throw ProtocolError("frame body of " + std::to_string(body.size()) + " bytes");
  const auto length = static_cast<std::uint16_t>(body.size());
  out.push_back(static_cast<std::uint8_t>(length >> 8));
  out.push_back(static_cast<std::uint8_t>(length));
  out.push_back(static_cast<std::uint8_t>(id >> 8));
  out.push_back(static_cast<std::uint8_t>(id));
  out.insert(out.end(), body.begin(), body.end());
}

Bytes ServerFrame(std::uint16_t id, std::span<const std::uint8_t> body) {
  Bytes out;
  out.reserve(kServerHeaderSize + body.size());
  AppendServerFrame(out, id, body);
  return out;
}

Bytes ClientFrameBytes(std::uint16_t id, std::uint8_t header, std::span<const std::uint8_t> body) {
  if (body.size() > kMaxBody) throw ProtocolError("frame body of " + std::to_string(body.size()) + " bytes");
  Bytes out(kClientHeaderSize + body.size());
  out[0] = static_cast<std::uint8_t>(body.size() >> 8);
  out[1] = static_cast<std::uint8_t>(body.size());
  out[2] = static_cast<std::uint8_t>(id >> 8);
  out[3] = static_cast<std::uint8_t>(id);
  out[4] = header;
  std::copy(body.begin(), body.end(), out.begin() + kClientHeaderSize);
  return out;
}

// Leaves the stream's bytes in place and only moves offset past the frame, so the caller can take
// several frames and erase them once. For 00 02 03 EB 00 41 42 the length is 2, the id 1003, and
// offset grows by 7. An incomplete header or body leaves offset alone.
std::optional<ClientFrame> TakeClientFrame(Bytes& stream, std::size_t& offset) {
  const std::size_t available = stream.size() - offset;
  if (available < kClientHeaderSize) return std::nullopt;
  const std::uint8_t* p = stream.data() + offset;
  const std::size_t length = (std::size_t{p[0]} << 8) | p[1];
  if (available < kClientHeaderSize + length) return std::nullopt;
  ClientFrame frame;
  frame.id = static_cast<std::uint16_t>((p[2] << 8) | p[3]);
  frame.header = p[4];
  frame.body.assign(p + kClientHeaderSize, p + kClientHeaderSize + length);
  offset += kClientHeaderSize + length;
  return frame;
}

}  // namespace HarlServer
