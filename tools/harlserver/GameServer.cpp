// Design: one io_context on one thread; the listener and every session live on it, so sessions need no
// locks. Public operations post onto that thread. Each session reads into a fixed array, appends to its
// reassembly stream and takes whole client frames off the front. Output goes through one queue with a
// single write outstanding, so chunked output and streams keep their byte order; a stream produces its next
// batch only when the queue has drained, which keeps memory flat for a million frames.
// An orderly close shuts down the sending side after the queue drains and keeps reading until the client
// closes: closing at once with unread input would make the kernel send a reset instead of the end of stream.
#include "GameServer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>

#include <asio.hpp>

#include "ServerLoop.h"

namespace HarlServer {
namespace {

// Bytes of stream frames produced per batch.
constexpr std::size_t kStreamBatchBytes = 64 * 1024;

}  // namespace

class Session;

struct GameServer::Impl {
  // The loop copies options.log, so options has to be declared, and thereby initialized, before
  // loop.
  explicit Impl(GameServerOptions o) : options(std::move(o)), loop("game", options.log) {}

  void Log(const std::string& line) const { loop.Log(line); }
  void Accepted(asio::ip::tcp::socket socket);
  void ForEachSession(const std::function<void(Session&)>& action);

  GameServerOptions options;
  ServerLoop loop;
  std::map<std::uint64_t, std::shared_ptr<Session>> sessions;  // server thread only
  std::uint64_t nextId = 1;                                    // server thread only

  // Written on the server's thread and read by Stats on the caller's, hence atomic.
  std::atomic<std::uint64_t> connections{0};
  std::atomic<std::uint64_t> open{0};
  std::atomic<std::uint64_t> framesIn{0};
  std::atomic<std::uint64_t> heartbeats{0};
  std::atomic<std::uint64_t> framesOut{0};
  std::atomic<std::uint64_t> bytesIn{0};

  // Guards recorded, which the server's thread fills while TakeFrames empties it from another
  // thread.
  std::mutex recordMutex;
  std::vector<RecordedFrame> recorded;
};

// One client connection, used only on the server's thread. The sessions map holds one reference
// and each pending read, write or timer handler holds another, so the object outlives Finish until
// its last handler has run. Handlers therefore test m_finished before doing anything else.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(GameServer::Impl& server, asio::ip::tcp::socket socket, std::uint64_t id)
      : m_server(server),
        m_socket(std::move(socket)),
        m_timer(server.loop.Io()),
        m_id(id),
        m_silent(server.options.silent) {}

  void Start() {
    // Errors are collected instead of thrown, since the client may already be gone; the first read
    // then reports it. The peer's address is kept as text because a closed socket can no longer
    // supply it for the last log line.
    std::error_code ec;
    m_peer = DescribeEndpoint(m_socket.remote_endpoint(ec));
    m_socket.set_option(asio::ip::tcp::no_delay(true), ec);
    m_server.Log("game: connection #" + std::to_string(m_id) + " from " + m_peer);
    Read();
    if (m_server.options.pushEvery.count() > 0) SchedulePush();
  }

  void SendFrame(std::uint16_t id, std::span<const std::uint8_t> body) {
    if (!CanSend()) return;
    Queue(ServerFrame(id, body), m_server.options.chunkSizes);
    CountOut(1);
  }

  // Does not touch the frame counters, because the bytes need not form whole frames.
  void SendRaw(Bytes bytes, const std::vector<std::size_t>& chunkSizes) {
    if (!CanSend()) return;
    Queue(std::move(bytes), chunkSizes.empty() ? m_server.options.chunkSizes : chunkSizes);
  }

  // The flag stops new output through CanSend, while what is already queued still goes out. With a
  // write in progress its completion handler reaches the shutdown; with none, WriteNext has to be
  // called here, or nothing would trigger it.
  void CloseOrderly(const std::string& reason) {
    if (m_finished || m_closeRequested) return;
    m_closeRequested = true;
    m_closeReason = reason;
    if (!m_writing) WriteNext();
  }

  void Reset() {
    if (m_finished) return;
    std::error_code ec;
    // Linger with a zero timeout makes the close in Finish drop unsent data and send a reset.
    m_socket.set_option(asio::socket_base::linger(true, 0), ec);
    Finish("reset");
  }

  // Closes at once and forgets the session.
  void Finish(const std::string& reason) {
    if (m_finished) return;
    m_finished = true;
    m_timer.cancel();
    std::error_code ec;
    m_socket.close(ec);
    m_server.Log("game: connection #" + std::to_string(m_id) + " " + m_peer + " closed (" + reason +
                 "): " + std::to_string(m_framesIn) + " frames in (" + std::to_string(m_heartbeats) +
                 " heartbeats), " + std::to_string(m_framesOut) + " frames out");
    // Erasing the entry may drop the last stored reference, so it comes last, and callers must
    // hold their own: handlers have self, ForEachSession has its snapshot.
    m_server.open--;
    m_server.sessions.erase(m_id);
  }

 private:
  bool CanSend() const { return !m_finished && !m_silent && !m_closeRequested; }

  // Counts frames when they are queued, not when they reach the socket.
  void CountOut(std::uint64_t frames) {
    m_framesOut += frames;
    m_server.framesOut += frames;
  }

  // Keeps exactly one read outstanding, which is why a single buffer is enough. The next read
  // starts only after the frames of this one have been handled.
  void Read() {
    m_socket.async_read_some(asio::buffer(m_readBuffer), [self = shared_from_this()](std::error_code ec,
                                                                                     std::size_t n) {
      if (self->m_finished) return;
      if (ec) {
        // After an orderly close the client's end of stream is the expected finish, so the reason
        // stored by CloseOrderly is logged.
        self->Finish(ec == asio::error::eof ? (self->m_closeRequested ? self->m_closeReason : "peer closed")
                                            : ec.message());
        return;
      }
      self->m_server.bytesIn += n;
      self->m_stream.insert(self->m_stream.end(), self->m_readBuffer.begin(), self->m_readBuffer.begin() + n);
      std::size_t offset = 0;
      // One read may hold several frames or only part of one. A frame can also finish the session,
      // for instance with CsCtrlReset, and the frames behind it are then dropped.
      while (!self->m_finished) {
        auto frame = TakeClientFrame(self->m_stream, offset);
        if (!frame) break;
        self->Handle(*frame);
      }
      if (self->m_finished) return;
      // Erases the handled frames in one step; the incomplete tail stays at the front for the next
      // read to extend.
      self->m_stream.erase(self->m_stream.begin(),
                           self->m_stream.begin() + static_cast<std::ptrdiff_t>(offset));
      self->Read();
    });
  }

  void Handle(const ClientFrame& frame) {
    // Counted before dispatch, so unknown and malformed messages count too, and a CsStats reply
    // includes its own request.
    ++m_framesIn;
    m_server.framesIn++;
    if (m_server.options.recordFrames) {
      std::lock_guard lock(m_server.recordMutex);
      m_server.recorded.push_back({m_id, frame});
    }
    // A bad body costs only this message: the frame has already been cut from the stream, so the
    // next one still starts at the right byte.
    try {
      Dispatch(frame);
    } catch (const ProtocolError& e) {
      m_server.Log("game: connection #" + std::to_string(m_id) + ": bad body of message " +
                   std::to_string(frame.id) + ": " + e.what());
    }
    const std::uint32_t closeAfter = m_server.options.closeAfterFrames;
    // Runs after Dispatch, so the reply to the last frame is queued before the close. With a limit
    // of 3, frame 4 is still counted but gets no answer, and the repeated close request is
    // ignored.
    if (closeAfter > 0 && m_framesIn >= closeAfter)
      CloseOrderly("after " + std::to_string(closeAfter) + " frames");
  }

  void Dispatch(const ClientFrame& frame) {
    BodyReader body(frame.body);
    switch (frame.id) {
      case MsgId::CsSysPing:
        if (frame.header == 0 && frame.body.empty()) {
          ++m_heartbeats;
          m_server.heartbeats++;
        } else {
          m_server.Log("game: connection #" + std::to_string(m_id) + ": heartbeat id with header byte " +
                       std::to_string(frame.header) + " and " + std::to_string(frame.body.size()) +
                       " body bytes");
        }
        break;
      case MsgId::CsLogin: {
        const std::string account = body.Text();
        const bool ok = !account.empty();
        m_server.Log("game: connection #" + std::to_string(m_id) + ": login \"" + account + "\"" +
                     (ok ? "" : " rejected"));
        SendFrame(MsgId::ScLogin, BodyWriter()
                                      .I32(ok ? kLoginOk : kLoginEmptyAccount)
                                      .I32(ok ? static_cast<std::int32_t>(m_id) : 0)
                                      .Text(ok ? "welcome, " + account : "account is empty")
                                      .Take());
        break;
      }
      case MsgId::CsEcho:
        SendFrame(MsgId::ScEcho, frame.body);
        break;
      case MsgId::CsStats:
        // The arguments are evaluated before SendFrame counts, so the reply leaves itself out: a
        // client whose first frame is CsStats reads 0, 1, 0 if nothing was sent to it before.
        SendFrame(MsgId::ScStats, BodyWriter()
                                      .I32(static_cast<std::int32_t>(m_heartbeats))
                                      .I32(static_cast<std::int32_t>(m_framesIn))
                                      .I32(static_cast<std::int32_t>(m_framesOut))
                                      .Take());
        break;
      case MsgId::CsCtrlPush: {
        const std::int32_t count = body.I32();
        const std::string text = body.Text();
        // Numbering restarts at 1 for each request, and a count of zero or less sends nothing.
        for (std::int32_t i = 1; i <= count; ++i)
          SendFrame(MsgId::ScPush, BodyWriter().I32(i).Text(text).Take());
        break;
      }
      case MsgId::CsCtrlClose:
        CloseOrderly("close requested");
        break;
      case MsgId::CsCtrlSplit: {
        std::vector<std::size_t> sizes(body.U16());
        for (auto& size : sizes) {
          size = body.U16();
          // A zero would queue an empty chunk without advancing, and a list of only zeros would
          // keep Queue looping forever.
          if (size == 0) throw ProtocolError("chunk size 0");
        }
        const std::uint16_t frames = body.U16();
        // All frames are gathered before queuing, so chunks may cut across frame borders and a
        // body that turns out malformed sends nothing.
        Bytes stream;
        for (std::uint16_t i = 0; i < frames; ++i) {
          const std::uint16_t id = body.U16();
          AppendServerFrame(stream, id, body.Block());
        }
        if (!CanSend()) break;
        Queue(std::move(stream), sizes);
        CountOut(frames);
        break;
      }
      case MsgId::CsCtrlSilent:
        m_silent = true;
        // Without this, the next time the queue drained WriteNext would still see a stream to
        // continue.
        m_streamRemaining = 0;
        break;
      case MsgId::CsCtrlStream: {
        const std::int32_t count = body.I32();
        const std::uint16_t bodySize = body.U16();
        if (!CanSend()) break;
        // Replaces what was left of an earlier stream; a negative count becomes zero. If a write
        // is in progress, WriteNext starts the stream once the queue is empty.
        m_streamRemaining = std::max(count, 0);
        m_streamBodySize = bodySize;
        if (!m_writing) ProduceStreamBatch();
        break;
      }
      case MsgId::CsCtrlReset:
        Reset();
        break;
      default:
        break;  // counted and discarded
    }
  }

  // Cuts the bytes by cycling through the sizes: 10 bytes with sizes 3 and 5 become chunks of 3, 5
  // and 2. Each call starts again at the first size. It does not check CanSend, because a stream
  // must be able to continue after a close was requested.
  void Queue(Bytes bytes, const std::vector<std::size_t>& chunkSizes) {
    if (chunkSizes.empty()) {
      if (!bytes.empty()) m_output.push_back(std::move(bytes));
    } else {
      std::size_t at = 0;
      for (std::size_t i = 0; at < bytes.size(); ++i) {
        const std::size_t size = std::min(chunkSizes[i % chunkSizes.size()], bytes.size() - at);
        m_output.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                              bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
      }
    }
    if (!m_writing) WriteNext();
  }

  // Drives all output: writes the front chunk, and when the queue is empty continues a stream or,
  // failing that, performs a requested shutdown. Call it only while no write is outstanding.
  void WriteNext() {
    if (m_output.empty()) {
      // A stream requested before the close still completes: it is pending output too.
      if (m_streamRemaining > 0 && !m_silent) {
        ProduceStreamBatch();
      } else if (m_closeRequested) {
        ShutdownSend();
      }
      return;
    }
    m_writing = true;
    // The write refers to the front chunk's memory, so the chunk is popped only on completion.
    // Chunks appended to the deque meanwhile do not move it.
    asio::async_write(m_socket, asio::buffer(m_output.front()),
                      [self = shared_from_this()](std::error_code ec, std::size_t) {
                        self->m_writing = false;
                        if (self->m_finished) return;
                        if (ec) {
                          self->Finish("write failed: " + ec.message());
                          return;
                        }
                        self->m_output.pop_front();
                        self->WriteNext();
                      });
  }

  // Queues the next part of a stream and is called with nothing being written. Completion of the
  // batch leads through WriteNext back here until the remainder is zero. Replies queued meanwhile
  // go out between two batches.
  void ProduceStreamBatch() {
    const std::size_t frameSize = kServerHeaderSize + m_streamBodySize;
    // With 100 body bytes a frame takes 104, so a batch holds 65536 / 104 = 630 frames. A
    // 65535-byte body gives 0, raised to 1 so the stream advances, and the remainder caps the last
    // batch.
    const auto frames = static_cast<std::int32_t>(
        std::min<std::size_t>(std::max<std::size_t>(kStreamBatchBytes / frameSize, 1),
                              static_cast<std::size_t>(m_streamRemaining)));
    Bytes batch;
    batch.reserve(static_cast<std::size_t>(frames) * frameSize);
    Bytes body(m_streamBodySize, 0);
    for (std::int32_t i = 0; i < frames; ++i) {
      // The number runs on across all streams of the connection, and advances even when the body
      // is too short to carry it.
      const auto seq = static_cast<std::uint32_t>(++m_streamSeq);
      if (body.size() >= 4) {
        body[0] = static_cast<std::uint8_t>(seq >> 24);
        body[1] = static_cast<std::uint8_t>(seq >> 16);
        body[2] = static_cast<std::uint8_t>(seq >> 8);
        body[3] = static_cast<std::uint8_t>(seq);
      }
      AppendServerFrame(batch, MsgId::ScStream, body);
    }
    m_streamRemaining -= frames;
    CountOut(static_cast<std::uint64_t>(frames));
    Queue(std::move(batch), m_server.options.chunkSizes);
  }

  // Closes only the sending direction. The pending read stays active and ends the session when the
  // client closes its side.
  void ShutdownSend() {
    if (m_shutDown) return;
    m_shutDown = true;
    std::error_code ec;
    m_socket.shutdown(asio::socket_base::shutdown_send, ec);
  }

  // Each tick arms the next one, until Finish cancels the timer. A wait that had already expired
  // is caught by the m_finished test. The sequence number advances even when SendFrame drops the
  // tick.
  void SchedulePush() {
    m_timer.expires_after(m_server.options.pushEvery);
    m_timer.async_wait([self = shared_from_this()](std::error_code ec) {
      if (ec || self->m_finished) return;
      self->SendFrame(MsgId::ScPush, BodyWriter().I32(++self->m_pushSeq).Text("tick").Take());
      self->SchedulePush();
    });
  }

  GameServer::Impl& m_server;
  asio::ip::tcp::socket m_socket;
  asio::steady_timer m_timer;
  const std::uint64_t m_id;
  std::string m_peer;
  std::array<std::uint8_t, 64 * 1024> m_readBuffer{};
  Bytes m_stream;
  std::deque<Bytes> m_output;
  bool m_writing = false;
  // Starts from the options; CsCtrlSilent can set it, and nothing clears it.
  bool m_silent;
  bool m_closeRequested = false;
  bool m_shutDown = false;
  bool m_finished = false;
  std::string m_closeReason;
  std::int32_t m_streamRemaining = 0;
  std::uint16_t m_streamBodySize = 0;
  std::int64_t m_streamSeq = 0;
  std::int32_t m_pushSeq = 0;
  std::uint64_t m_framesIn = 0;
  std::uint64_t m_heartbeats = 0;
  std::uint64_t m_framesOut = 0;
};

void GameServer::Impl::Accepted(asio::ip::tcp::socket socket) {
  const std::uint64_t id = nextId++;
  connections++;
  open++;
  // The shared pointer must exist before Start, whose first read calls shared_from_this.
  auto session = std::make_shared<Session>(*this, std::move(socket), id);
  sessions.emplace(id, session);
  session->Start();
}

// Runs on the server's thread only, since the map has no lock.
void GameServer::Impl::ForEachSession(const std::function<void(Session&)>& action) {
  // A snapshot: an action may finish a session, which removes it from the map.
  std::vector<std::shared_ptr<Session>> snapshot;
  snapshot.reserve(sessions.size());
  for (auto& entry : sessions) snapshot.push_back(entry.second);
  for (auto& session : snapshot) action(*session);
}

GameServer::GameServer(GameServerOptions options) : m_impl(std::make_unique<Impl>(std::move(options))) {}

GameServer::~GameServer() {
  // The thread has to be joined before m_impl goes, because its handlers use the Impl.
  Stop();
}

void GameServer::Start() {
  Impl& impl = *m_impl;
  // Listening happens on the caller's thread, so a failure is thrown to the caller and the port is
  // known when Start returns.
  const auto local = impl.loop.Listen(impl.options.host, impl.options.port);
  impl.Log("game: listening on " + DescribeEndpoint(local));
  impl.loop.Run([&impl](asio::ip::tcp::socket socket) { impl.Accepted(std::move(socket)); });
}

void GameServer::Stop() {
  Impl& impl = *m_impl;
  impl.loop.Stop([&impl] {
    // Runs on the server's thread, so the connections' closing lines precede the totals. A
    // repeated Stop skips the callback and logs nothing.
    impl.ForEachSession([](Session& s) { s.Finish("server stopping"); });
    impl.Log("game: stopped after " + std::to_string(impl.connections.load()) + " connections, " +
             std::to_string(impl.framesIn.load()) + " frames in (" + std::to_string(impl.heartbeats.load()) +
             " heartbeats), " + std::to_string(impl.framesOut.load()) + " frames out");
  });
}

std::uint16_t GameServer::Port() const {
  return m_impl->loop.Port();
}

GameServerStats GameServer::Stats() const {
  const Impl& impl = *m_impl;
  // Each counter is loaded separately, so the values may be from slightly different moments.
  return {impl.connections.load(), impl.open.load(),      impl.framesIn.load(),
          impl.heartbeats.load(),  impl.framesOut.load(), impl.bytesIn.load()};
}

std::vector<RecordedFrame> GameServer::TakeFrames() {
  std::lock_guard lock(m_impl->recordMutex);
  // Swaps in an empty list under the lock, so each frame is handed out once.
  return std::exchange(m_impl->recorded, {});
}

void GameServer::Push(std::uint16_t id, Bytes body) {
  // The handler owns the body, since Push returns before anything is queued; SendFrame builds a
  // separate frame for each session.
  asio::post(m_impl->loop.Io(), [this, id, body = std::move(body)] {
    m_impl->ForEachSession([&](Session& s) { s.SendFrame(id, body); });
  });
}

void GameServer::SendRaw(Bytes bytes, std::vector<std::size_t> chunkSizes) {
  asio::post(m_impl->loop.Io(), [this, bytes = std::move(bytes), chunkSizes = std::move(chunkSizes)] {
    // Each session gets its own copy of the bytes, as its queue takes ownership of them.
    m_impl->ForEachSession([&](Session& s) { s.SendRaw(bytes, chunkSizes); });
  });
}

void GameServer::CloseAll() {
  asio::post(m_impl->loop.Io(),
             [this] { m_impl->ForEachSession([](Session& s) { s.CloseOrderly("closed by the server"); }); });
}

void GameServer::ResetAll() {
  asio::post(m_impl->loop.Io(), [this] { m_impl->ForEachSession([](Session& s) { s.Reset(); }); });
}

}  // namespace HarlServer
