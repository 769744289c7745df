#include "net/NetManager.h"

#include <array>
#include <chrono>
#include <iterator>
#include <optional>
#include <span>
#include <thread>

#include "binding/SharedBlock.h"
#include "core/AppConst.h"
#include "core/Logger.h"
#include "net/NetEvent.h"
#include "net/Protocal.h"

namespace HarlGame {

using Network::ByteBuffer;
using Network::NetEvent;
using ProtoData::Protocal;

namespace {

// The buffers over received frames, in blocks of this many (about 22 KB), of which so many are kept for
// reuse.
constexpr std::size_t kFramesPerBlock = 256;
constexpr std::size_t kFrameViewBlocks = 32;

// Runs its function when the scope ends, also by an exception.
template <class F>
class AtScopeEnd {
 public:
  explicit AtScopeEnd(F f) : m_f(std::move(f)) {}
  AtScopeEnd(const AtScopeEnd&) = delete;
  AtScopeEnd& operator=(const AtScopeEnd&) = delete;
  ~AtScopeEnd() { m_f(); }

 private:
  F m_f;
};

}  // namespace

void NetManager::SetLuaEnvProvider(std::function<Binding::LuaState*()> provider) {
  s_luaEnv = std::move(provider);
  std::lock_guard lock(lockQueueObject);
  _onSocket = {};  // the function of another environment is not this one's
}

NetManager::NetManager() = default;

NetManager::~NetManager() {
  StopHeartbeat();
  ReleaseSocket();
}

Network::TcpSocket& NetManager::Connection() const {
  if (!socket)
    throw Engine::InvalidOperationError("NetManager: the network manager has not been initialised");
  return *socket;
}

void NetManager::SendConnect() {
  Core::Logger::Debug("SendConnect===>>>>");
  Connection().ConnectSocket(AppConst::SocketAddress, AppConst::SocketPort, AppConst::timeout);
}

void NetManager::SendMessage(const ByteBuffer& buffer) {
  const std::int32_t written = buffer.Position();
  if (written < 3 || written > 65538 || written > buffer.Length()) {
    throw Engine::ArgumentError(
        "SendMessage: a message holds 3 to 65538 written bytes (id, header byte, body), not " +
        std::to_string(written));
  }
  const auto length = static_cast<std::uint32_t>(written - 3);
  const std::array<std::uint8_t, 2> prefix{static_cast<std::uint8_t>((length >> 8) & 0xFF),
                                           static_cast<std::uint8_t>(length & 0xFF)};
  Network::TcpSocket& connection = Connection();
  std::lock_guard lock(lockSendObject);
  // The socket copies the frame once, straight into what it writes next.
  connection.Send(prefix, buffer.Written());
}

void NetManager::SocketReset() {
  Connection().Close();
}

void NetManager::AddSocketMessage(std::int32_t key, std::shared_ptr<ByteBuffer> buff) {
  std::lock_guard lock(lockQueueObject);
  // Queued by a script inside the drain: still delivered in this frame, after what the drain holds.
  Network::MessageBatch& into =
      s_drain != nullptr && s_drainThread == std::this_thread::get_id() ? *s_drain : msgQueue;
  into.AddBuffer(key, std::move(buff));
}

std::size_t NetManager::QueuedCount() {
  std::lock_guard lock(lockQueueObject);
  return msgQueue.messages.size();
}

bool NetManager::OnInit() {
  // The heartbeat reads `socket`, and the old connection's listeners may still be running: both end
  // before the socket is replaced.
  StopHeartbeat();
  ReleaseSocket();
  socket = std::make_unique<Network::TcpSocket>();
  memStream.Clear();
  socket->SetReceiveSpace([this] { return memStream.Space(); });
  socket->AddEventListener(NetEvent::SocketReceiveData,
                           Network::SocketReceiveListener::Bind(this, &NetManager::OnReceive), this);
  socket->AddEventListener(NetEvent::SocketConnect,
                           Network::SocketConnectListener::Bind(this, &NetManager::OnSocketConnected), this);
  socket->AddEventListener(NetEvent::SocketExceptionRead,
                           Network::SocketFailureListener::Bind(this, &NetManager::OnSocketException), this);
  socket->AddEventListener(NetEvent::SocketExceptionWrite,
                           Network::SocketFailureListener::Bind(this, &NetManager::OnSocketException), this);
  socket->AddEventListener(NetEvent::SocketExceptionConnect,
                           Network::SocketFailureListener::Bind(this, &NetManager::OnSocketConnectException),
                           this);
  socket->AddEventListener(NetEvent::SocketDisconnect,
                           Network::SocketFailureListener::Bind(this, &NetManager::OnSocketDisconnect), this);
  m_heartbeatStop = false;
  // The period is read once: a later change of AppConst.heartbeat does not reach a running timer.
  heartbeat = std::thread([this, period = AppConst::heartbeat] { HeartbeatLoop(period); });
  return true;
}

void NetManager::ReleaseSocket() {
  if (!socket) return;
  socket->Close();  // a barrier: no listener of this socket runs after it, so `socket` may change
  socket.reset();   // joins the socket's I/O threads
}

void NetManager::HeartbeatLoop(int periodMs) {
  const auto period = std::chrono::milliseconds(periodMs > 0 ? periodMs : 1);
  std::unique_lock lock(m_heartbeatMutex);
  auto next = std::chrono::steady_clock::now() + period;
  while (!m_heartbeatWake.wait_until(lock, next, [this] { return m_heartbeatStop; })) {
    next += period;
    lock.unlock();
    Ping();
    lock.lock();
  }
}

void NetManager::StopHeartbeat() {
  {
    std::lock_guard lock(m_heartbeatMutex);
    m_heartbeatStop = true;
  }
  m_heartbeatWake.notify_all();
  if (heartbeat.joinable()) heartbeat.join();
}

void NetManager::Ping() {
  if (!socket || socket->State() != Network::SocketState::StateConnected) return;
  ByteBuffer ping;
  ping.WriteUShort(static_cast<std::uint16_t>(Protocal::CS_SYS_PING));
  ping.WriteByte(0);
  SendMessage(ping);
}

void NetManager::OnReceive(std::span<const std::uint8_t> bytes, int count) {
  // The frames of one receive are queued under one lock: taken per frame, the lock bounces between this
  // thread and a drain running at the same time on the main thread.
  m_received.Clear();
  const auto cut = [this](std::int32_t id, Network::ReceiveSlab& slab, std::uint32_t offset,
                          std::uint32_t length) { m_received.AddFrame(id, slab, offset, length); };
  if (bytes.data() == memStream.Space().data()) {
    memStream.Received(static_cast<std::size_t>(count), cut);
  } else {
    memStream.Append(bytes.data(), static_cast<std::size_t>(count), cut);
  }
  if (m_received.messages.empty()) return;
  std::lock_guard lock(lockQueueObject);
  msgQueue.Append(m_received);
}

void NetManager::OnSocketConnected() {
  // A partial frame of a dead connection is never data of the next one.
  memStream.Clear();
  AddSocketMessage(Protocal::Connect, std::make_shared<ByteBuffer>());
}

void NetManager::QueueFailure(std::int32_t key, const char* logLine, const std::string& text) {
  socket->Close();
  auto buffer = std::make_shared<ByteBuffer>();
  buffer->WriteUTF8(text);
  Core::Logger::Debug(logLine);
  AddSocketMessage(key, std::move(buffer));
}

// The three take the text by value: that is the signature of the socket's failure listener.
void NetManager::OnSocketException(std::string text) {  // NOLINT(performance-unnecessary-value-param)
  QueueFailure(Protocal::Exception, "Exception===>>>>", text);
}
void NetManager::OnSocketConnectException(std::string text) {  // NOLINT(performance-unnecessary-value-param)
  QueueFailure(Protocal::ConnectFail, "ConnectException===>>>>", text);
}
void NetManager::OnSocketDisconnect(std::string text) {  // NOLINT(performance-unnecessary-value-param)
  QueueFailure(Protocal::Disconnect, "Disconnect===>>>>", text);
}

Binding::LuaFunction* NetManager::onSocket() {
  if (_onSocket.Empty()) {
    Binding::LuaState* lua = s_luaEnv ? s_luaEnv() : nullptr;
    if (lua == nullptr) return nullptr;
    auto network = lua->GetGlobal<std::optional<Binding::LuaTable>>("Network");
    if (!network) return nullptr;
    auto function = network->Get<std::optional<Binding::LuaFunction>>("OnSocket");
    if (!function) return nullptr;
    _onSocket = std::move(*function);
  }
  return &_onSocket;
}

void NetManager::OnUpdate() {
  // The scripts run without the queue lock: what they call (OnInit, OnDestroy, SocketReset) waits for the
  // socket's listeners, and those take the lock to queue what arrives meanwhile (for the next frame).
  Network::MessageBatch drain;
  Network::MessageBatch* outer = nullptr;
  {
    std::lock_guard lock(lockQueueObject);
    drain = std::exchange(msgQueue, std::exchange(s_spare, Network::MessageBatch{}));
    outer = std::exchange(s_drain, &drain);
    s_drainThread = std::this_thread::get_id();
  }
  // Also on a script error: what was not delivered goes back to the front of the queue, in order.
  const AtScopeEnd endDrain([&] {
    std::lock_guard lock(lockQueueObject);
    s_drain = outer;
    if (drain.delivered < drain.messages.size()) {
      drain.DropDelivered();
      drain.Append(msgQueue);
      std::swap(msgQueue, drain);
    }
    drain.Clear();
    if (s_spare.messages.capacity() < drain.messages.capacity()) s_spare = std::move(drain);
  });
  // Without the script function no script runs in this drain, so none can appear in it either.
  Binding::LuaFunction* entry = onSocket();
  if (entry == nullptr) {
    drain.delivered = drain.messages.size();
    return;
  }
  // The buffers over the frames live in blocks of a few hundred, each holding the slabs its frames lie in;
  // every buffer handed to a script keeps its block alive, and only the block is finalised, not each buffer.
  // Only this thread adds to `drain` (a script's AddSocketMessage) or empties it (OnDestroy), so taking from
  // it needs no lock; a script may add to it during the call, so nothing refers into it across one. The
  // calls share one protected call.
  std::shared_ptr<FrameViews> views;
  std::optional<Binding::SharedBlock> block;
  entry->CallEach([&](Binding::CallArguments& call) {
    if (drain.delivered >= drain.messages.size()) return false;
    const Network::QueuedMessage message = drain.messages[drain.delivered++];
    if (message.slab == nullptr) {
      call(message.key, std::exchange(drain.buffers[message.offset], nullptr));
      return true;
    }
    if (!views || views->views.size() == kFramesPerBlock) {
      block.reset();
      views = FreeFrameViews();
      block.emplace(views);
    }
    if (views->slabs.empty() || views->slabs.back().get() != message.slab)
      views->slabs.push_back(message.slab->shared_from_this());
    ByteBuffer& view = views->views.emplace_back(
        std::span<std::uint8_t>(message.slab->Bytes() + message.offset, message.length), nullptr);
    view.SetPosition(2);
    call(message.key, block->Share(&view));
    return true;
  });
}

// A block is used again once the scripts hold none of its buffers, which the collector tells only some
// drains later: with some blocks in turn, a steady stream allocates few, and those from memory in use.
std::shared_ptr<NetManager::FrameViews> NetManager::FreeFrameViews() {
  for (const std::shared_ptr<FrameViews>& spare : m_frameViews) {
    if (spare.use_count() == 1) {
      spare->views.clear();
      spare->slabs.clear();
      return spare;
    }
  }
  auto views = std::make_shared<FrameViews>();
  // Never past this reservation, so that a buffer stays where it is.
  views->views.reserve(kFramesPerBlock);
  if (m_frameViews.size() < kFrameViewBlocks) m_frameViews.push_back(views);
  return views;
}

void NetManager::OnApplicationQuit() {
  if (socket) socket->Close();
}

void NetManager::OnDestroy() {
  BaseManager::OnDestroy();
  StopHeartbeat();
  // Joins the I/O threads, so that none of them is left to log while the process ends.
  ReleaseSocket();
  memStream.Clear();
  std::lock_guard lock(lockQueueObject);
  msgQueue.Clear();
  if (s_drain != nullptr) s_drain->Clear();
}

}  // namespace HarlGame
