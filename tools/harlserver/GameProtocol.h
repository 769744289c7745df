#pragma once
// The frame protocol between the game client and the game server, as the development server speaks it
// (docs/protocol.md has the same tables with the body layouts).
//
// Client to server:  u16 L | u16 id | u8 header | L body bytes     (L counts the body only)
// Server to client:  u16 L | u16 id | L body bytes                 (no header byte)
// All integers are big-endian; texts are a u16 byte count followed by UTF-8.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace HarlServer {

using Bytes = std::vector<std::uint8_t>;

namespace MsgId {
// Client to server.
inline constexpr std::uint16_t CsSysPing = 10000;    // heartbeat, exactly 00 00 27 10 00; counted, no answer
inline constexpr std::uint16_t CsLogin = 1001;       // UTF8 account
inline constexpr std::uint16_t CsEcho = 1003;        // any body
inline constexpr std::uint16_t CsStats = 1005;       // empty
inline constexpr std::uint16_t CsCtrlPush = 1901;    // Int32 count, UTF8 text
inline constexpr std::uint16_t CsCtrlClose = 1902;   // empty: orderly close after pending output
inline constexpr std::uint16_t CsCtrlSplit = 1903;   // chunk sizes and frames, see docs/protocol.md
inline constexpr std::uint16_t CsCtrlSilent = 1904;  // empty: send nothing more on this connection
inline constexpr std::uint16_t CsCtrlStream = 1905;  // Int32 count, UShort body size
inline constexpr std::uint16_t CsCtrlReset = 1906;   // empty: abortive close (the client reads a reset)
// Server to client.
inline constexpr std::uint16_t ScLogin = 1002;  // Int32 result, Int32 player id, UTF8 greeting
inline constexpr std::uint16_t ScEcho = 1004;   // the echoed body unchanged
inline constexpr std::uint16_t ScStats = 1006;  // Int32 heartbeats, Int32 frames in, Int32 frames out
inline constexpr std::uint16_t ScPush = 2001;   // Int32 sequence number from 1, UTF8 text
inline constexpr std::uint16_t ScStream =
    2005;  // body of the requested size; Int32 sequence first if it fits
}  // namespace MsgId

inline constexpr std::int32_t kLoginOk = 0;
inline constexpr std::int32_t kLoginEmptyAccount = 1;

inline constexpr std::size_t kClientHeaderSize = 5;
inline constexpr std::size_t kServerHeaderSize = 4;
inline constexpr std::size_t kMaxBody = 0xFFFF;

// A malformed body of a message the server understands.
class ProtocolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A frame as the client sent it.
struct ClientFrame {
  std::uint16_t id = 0;
  std::uint8_t header = 0;
  Bytes body;
};

// Builds a body field by field.
class BodyWriter {
 public:
  BodyWriter& U8(std::uint8_t v);
  BodyWriter& U16(std::uint16_t v);
  BodyWriter& I32(std::int32_t v);
  BodyWriter& Text(std::string_view text);
  BodyWriter& Block(std::span<const std::uint8_t> bytes);
  Bytes Take() { return std::move(m_bytes); }

 private:
  Bytes m_bytes;
};

// Reads a body field by field; throws ProtocolError when a field runs past the end.
class BodyReader {
 public:
  explicit BodyReader(std::span<const std::uint8_t> body) : m_body(body) {}
  std::uint16_t U16();
  std::int32_t I32();
  std::string Text();
  Bytes Block();
  bool AtEnd() const { return m_pos == m_body.size(); }

 private:
  std::span<const std::uint8_t> Need(std::size_t size);
  std::span<const std::uint8_t> m_body;
  std::size_t m_pos = 0;
};

// Appends one server-to-client frame to `out`; throws ProtocolError for a body over 65535 bytes.
void AppendServerFrame(Bytes& out, std::uint16_t id, std::span<const std::uint8_t> body);
Bytes ServerFrame(std::uint16_t id, std::span<const std::uint8_t> body);
// One client-to-server frame (used by tests and tools that play the client).
Bytes ClientFrameBytes(std::uint16_t id, std::uint8_t header, std::span<const std::uint8_t> body);

// Takes the first whole client frame off the front of `stream`, or nothing while it is incomplete.
std::optional<ClientFrame> TakeClientFrame(Bytes& stream, std::size_t& offset);

}  // namespace HarlServer
