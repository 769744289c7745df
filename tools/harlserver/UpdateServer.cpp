// Design: one io_context on one thread; the listener and every connection live on it, so connections need
// no locks (the fault rules and the request record are shared with callers and have one mutex each).
// A connection is a loop of small steps: read a head (bounded in size and time), read a small body if one
// is declared, decide the answer, optionally wait (delay fault), write the head and the body in chunks read
// from the file, then read the next head, close, or stall. One answer at a time: pipelined requests wait in
// the input buffer. The body of an answer is never held in memory whole; the file is read a chunk per write.
#include "UpdateServer.h"

#include <algorithm>
#include <array>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

#include <asio.hpp>

#include "ServerLoop.h"
#include "UpdateServerHttp.h"

namespace HarlServer {
namespace {

constexpr std::size_t kMaxHeadBytes = 16 * 1024;
// Inclusive limit: a body of 65536 bytes is read, one of 65537 is refused with 413.
constexpr std::size_t kMaxBodyBytes = 64 * 1024;
constexpr std::size_t kChunkBytes = 256 * 1024;
constexpr auto kIdleTimeout = std::chrono::seconds(60);
// How long a closing connection waits for the client's end of stream (see CloseAfterAnswer).
constexpr auto kLingerTimeout = std::chrono::seconds(5);
constexpr std::string_view kControlPrefix = "/_harl/";

// Finds the empty line that ends a request head (CRLF CRLF, or bare LFs).
using BufferIterator = asio::buffers_iterator<asio::streambuf::const_buffers_type>;
// Match condition for async_read_until: true comes with the position just after the empty line,
// false with the position where the next search resumes. If the data ends in "\r\n\r", the line
// feed's own position is returned, so the search looks at it again once more bytes arrive and an
// empty line split over two reads is still found.
std::pair<BufferIterator, bool> EndOfHead(BufferIterator begin, BufferIterator end) {
  for (BufferIterator at = begin; at != end; ++at) {
    if (*at != '\n') continue;
    BufferIterator next = at + 1;
    if (next != end && *next == '\r') ++next;
    if (next == end) return {at, false};
    if (*next == '\n') return {next + 1, true};
  }
  return {end, false};
}

// Splits a control request's body into lines without trailing spaces or CRs and skips empty ones:
// "a\r\n\nb " gives "a" and "b".
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without the npos case, end + 1 would wrap to 0 and a last line with no line feed would be
    // added for ever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (!line.empty()) lines.emplace_back(line);
  }
  return lines;
}

}  // namespace

class Connection;

struct UpdateServer::Impl {
  explicit Impl(UpdateServerOptions o) : options(std::move(o)), loop("update", options.log) {}

  void Log(const std::string& line) const { loop.Log(line); }
  void Accepted(asio::ip::tcp::socket socket);

  // The fault for a request path: the first matching rule, used up by one when it has a count.
  std::optional<UpdateFault> TakeFault(std::string_view path) {
    std::lock_guard lock(faultMutex);
    for (auto rule = faults.begin(); rule != faults.end(); ++rule) {
      if (!rule->Matches(path)) continue;
      // Copied before the count is touched, because erase destroys the rule. A rule with times 2
      // drops to 1 and stays, then drops to 0 and goes; one with times 0 is not counted and stays
      // until it is cleared or replaced.
      UpdateFault fault = rule->fault;
      if (rule->times > 0 && --rule->times == 0) faults.erase(rule);
      return fault;
    }
    return std::nullopt;
  }

  // The one-at-a-time turn: the connection whose file answer is in progress, and those waiting for it.
  bool TakeTurn(const std::shared_ptr<Connection>& connection);
  void ReleaseTurn(std::uint64_t id);

  void Record(ServedRequest request) {
    std::lock_guard lock(recordMutex);
    records.push_back(std::move(request));
  }

  UpdateServerOptions options;
  ServerLoop loop;
  // Canonical path of the served folder, set by Start.
  std::filesystem::path root;
  std::string baseUrl;
  // Keeps a connection alive while no handler is pending, for example while it waits for its turn.
  // Finish removes the entry.
  std::map<std::uint64_t, std::shared_ptr<Connection>> connections;  // server thread only
  std::uint64_t nextId = 1;                                          // server thread only
  // Id of the connection that holds the turn; empty when the turn is free, and throughout when
  // one-at-a-time mode is off.
  std::optional<std::uint64_t> turnHolder;                           // server thread only
  // Weak, so a place in the queue does not keep a closed connection alive; ReleaseTurn skips the
  // expired entries.
  std::deque<std::weak_ptr<Connection>> turnQueue;                   // server thread only

  mutable std::mutex faultMutex;
  // Order is precedence: TakeFault stops at the first match.
  std::vector<UpdateFaultRule> faults;
  std::mutex recordMutex;
  std::vector<ServedRequest> records;
};

// One client connection, driven by completion handlers: ReadHead, OnHead, ReadBody, Handle,
// StartAnswer, WriteNext, BodyWritten, then ReadHead again when the connection is kept. Each
// pending handler holds a shared_ptr, so Finish can drop the map's entry while operations are
// outstanding; their handlers then see m_finished and go no further.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  // The input buffer is capped at head limit plus body limit, 81920 bytes. A read for a head that
  // fills it without finding the empty line fails with not_found, which OnHead answers with 431.
  Connection(UpdateServer::Impl& server, asio::ip::tcp::socket socket, std::uint64_t id)
      : m_server(server),
        m_socket(std::move(socket)),
        m_timer(server.loop.Io()),
        m_id(id),
        m_in(kMaxHeadBytes + kMaxBodyBytes) {}

  void Start() {
    std::error_code ec;
    // Errors go to ec and are ignored: a peer that has already gone must not throw on the server
    // thread, and the later reads or writes will meet the failure.
    m_peer = DescribeEndpoint(m_socket.remote_endpoint(ec));
    m_socket.set_option(asio::ip::tcp::no_delay(true), ec);
    ReadHead();
  }

  std::uint64_t Id() const { return m_id; }

  // The turn has come (one-at-a-time mode): answer the file request that waited for it.
  void TurnCame() {
    // A finished connection can still be held by a pending handler when its place in the queue is
    // reached. It has to pass the turn on, or the connections behind it would wait for ever.
    if (m_finished) {
      m_server.ReleaseTurn(m_id);
      return;
    }
    ServeWaitingFile();
  }

  // Closes at once and forgets the connection. An answer in progress is recorded as cut: at once, or, while
  // a write is under way, when it completes, so the record counts the bytes that write delivered.
  void Finish(const std::string& reason) {
    // Later calls do nothing, so the first reason is the one that is kept.
    if (m_finished) return;
    m_finished = true;
    m_finishReason = reason;
    if (m_answering && !m_writing) EndAnswer(false, reason);
    // During a write the turn stays taken until the write handler calls EndAnswer, which releases
    // it. ReleaseTurn ignores a connection that does not hold the turn.
    if (!m_writing) m_server.ReleaseTurn(m_id);
    m_timer.cancel();
    std::error_code ec;
    m_socket.close(ec);
    // This can drop the last reference but the caller's, so callers need to hold one, as the
    // handlers and the snapshot in Stop do.
    m_server.connections.erase(m_id);
  }

 private:
  // What is being answered: the request, then the answer's head and where its body comes from.
  struct Answer {
    ServedRequest request;
    bool record = true;  // control answers are logged, not recorded
    // Cleared after the first write; WriteNext takes an empty head to mean that it has been sent.
    std::string head;
    std::string textBody;
    std::ifstream file;
    std::uint64_t bodyLength = 0;  // bytes of body to send when nothing cuts it
    // Number of body bytes after which sending stops, by closing if dropAtCut is set and by
    // stalling if not.
    std::optional<std::uint64_t> cutAfter;
    bool dropAtCut = false;
    bool keepAlive = true;
  };

  // Cancelling a timer cannot recall a handler that is already queued with success. Each handler
  // therefore carries the generation it was armed with: armed as 5, it does nothing once
  // DisarmTimer or a new wait has moved the counter to 6.
  void ArmIdleTimer() {
    const std::uint64_t generation = ++m_timerGeneration;
    m_timer.expires_after(kIdleTimeout);
    m_timer.async_wait([self = shared_from_this(), generation](std::error_code ec) {
      if (ec || self->m_finished || generation != self->m_timerGeneration) return;
      self->Finish("idle");
    });
  }

  void DisarmTimer() {
    ++m_timerGeneration;
    m_timer.cancel();
  }

  void ReadHead() {
    ArmIdleTimer();
    // Bytes left in m_in by a pipelining client are searched first, so a request that is already
    // complete needs no further read.
    asio::async_read_until(m_socket, m_in, EndOfHead,
                           [self = shared_from_this()](std::error_code ec, std::size_t headBytes) {
                             if (self->m_finished) return;
                             self->DisarmTimer();
                             self->OnHead(ec, headBytes);
                           });
  }

  void OnHead(std::error_code ec, std::size_t headBytes) {
    // Two ways to be too large: the buffer filled up without an empty line, or the empty line was
    // found beyond the head limit, which is possible because the buffer has room for a body too.
    if (ec == asio::error::not_found || (!ec && headBytes > kMaxHeadBytes)) {
      Refuse(431, "request head larger than " + std::to_string(kMaxHeadBytes) + " bytes", false);
      return;
    }
    // A client that closes between requests also arrives here. No answer is in progress then, so
    // Finish records nothing.
    if (ec) {
      Finish(ec == asio::error::eof ? "peer closed" : ec.message());
      return;
    }
    const std::string text(asio::buffers_begin(m_in.data()),
                           asio::buffers_begin(m_in.data()) + static_cast<std::ptrdiff_t>(headBytes));
    // Removes only the head; the body and any pipelined requests stay for the next steps.
    m_in.consume(headBytes);
    Http::ParsedHead parsed = Http::ParseRequestHead(text);
    if (!parsed.head) {
      Refuse(parsed.errorStatus, parsed.error, false);
      return;
    }
    m_head = std::move(*parsed.head);
    // Only bodies sized by Content-Length are read. The end of any other body is unknown, so the
    // next request could not be found and Refuse closes the connection.
    if (m_head.Header("Transfer-Encoding") != nullptr) {
      Refuse(501, "request body with Transfer-Encoding", true);
      return;
    }
    std::uint64_t bodyLength = 0;
    if (const std::string* length = m_head.Header("Content-Length")) {
      const auto parsedLength = Http::ParseLength(*length);
      if (!parsedLength) {
        Refuse(400, "bad Content-Length \"" + *length + "\"", true);
        return;
      }
      bodyLength = *parsedLength;
    }
    // Checked before the cast to size_t and before reading, so a huge declared length costs no
    // memory.
    if (bodyLength > kMaxBodyBytes) {
      Refuse(413, "request body of " + std::to_string(bodyLength) + " bytes", true);
      return;
    }
    ReadBody(static_cast<std::size_t>(bodyLength));
  }

  void ReadBody(std::size_t length) {
    // The body may have come in with the head. A length of 0 also ends here, so a request without
    // a body does not wait for input.
    if (m_in.size() >= length) {
      TakeBody(length);
      return;
    }
    ArmIdleTimer();
    // Reads just the missing bytes: with 100 declared and 30 buffered, 70. The total is at most
    // kMaxBodyBytes, so it fits the buffer.
    asio::async_read(m_socket, m_in, asio::transfer_exactly(length - m_in.size()),
                     [self = shared_from_this(), length](std::error_code ec, std::size_t) {
                       if (self->m_finished) return;
                       self->DisarmTimer();
                       if (ec) {
                         self->Finish(ec == asio::error::eof ? "peer closed" : ec.message());
                         return;
                       }
                       self->TakeBody(length);
                     });
  }

  void TakeBody(std::size_t length) {
    const std::string body(asio::buffers_begin(m_in.data()),
                           asio::buffers_begin(m_in.data()) + static_cast<std::ptrdiff_t>(length));
    // The body is taken out even when Handle ignores it; otherwise its bytes would be parsed as
    // the next head.
    m_in.consume(length);
    Handle(body);
  }

  // Has to run before Generated or StartAnswer, which use m_answer without a check. From here
  // until EndAnswer, Finish treats the connection as having an answer to record.
  void BeginAnswer() {
    m_answer = std::make_unique<Answer>();
    m_answer->request.method = m_head.method;
    m_answer->request.target = m_head.target;
    if (const std::string* range = m_head.Header("Range")) m_answer->request.range = *range;
    m_answer->keepAlive = m_head.KeepAlive();
    m_answering = true;
  }

  void Handle(const std::string& body) {
    BeginAnswer();
    const auto target = Http::ParseTarget(m_head.target);
    if (!target) {
      Generated(400, "bad request target\n", m_answer->keepAlive);
      return;
    }
    m_answer->request.path = target->path;
    // Tested before the method check, because control paths accept PUT, POST and DELETE. Control
    // answers take no fault and no turn, so a rule for * cannot block the request that clears it.
    if (m_server.options.control && target->path.rfind(kControlPrefix, 0) == 0) {
      m_answer->record = false;
      Control(target->path.substr(kControlPrefix.size()), body);
      return;
    }
    const bool head = m_head.method == "HEAD";
    if (m_head.method != "GET" && !head) {
      Generated(405, "only GET and HEAD\n", m_answer->keepAlive, {{"Allow", "GET, HEAD"}});
      return;
    }
    const auto relative = Http::RelativeFilePath(target->path);
    if (!relative) {
      Generated(403, "path leaves the served folder\n", m_answer->keepAlive);
      return;
    }
    m_waitingFile = m_server.root / *relative;
    // When the turn is taken, the request is parked: m_answer, m_head and m_waitingFile keep it,
    // and nothing is read or timed on this connection until TurnCame.
    if (m_server.options.oneAtATime && !m_server.TakeTurn(shared_from_this())) return;
    ServeWaitingFile();
  }

  // The fault is taken when the answer begins, so a rule counts the answers it changed.
  void ServeWaitingFile() {
    const std::optional<UpdateFault> fault = m_server.TakeFault(m_answer->request.path);
    if (fault) m_answer->request.fault = FormatFault(*fault);
    const UpdateFault none;
    ServeFile(m_waitingFile, fault ? *fault : none, m_head.method == "HEAD");
  }

  void ServeFile(const std::filesystem::path& file, const UpdateFault& fault, bool headOnly) {
    Answer& answer = *m_answer;
    if (fault.stallAfter || fault.dropAfter) {
      // With both limits set the smaller one decides, and a tie drops: stall 1000 with drop 500
      // closes after 500 bytes, stall 500 with drop 1000 stalls after 500. The cut is set before
      // the kind of answer is known, so it also applies to the short text of a 404.
      const bool drop = !fault.stallAfter || (fault.dropAfter && *fault.dropAfter <= *fault.stallAfter);
      answer.cutAfter = drop ? *fault.dropAfter : *fault.stallAfter;
      answer.dropAtCut = drop;
    }
    if (fault.status != 0) {
      Generated(fault.status,
                std::to_string(fault.status) + " " + std::string(Http::ReasonPhrase(fault.status)) + "\n",
                answer.keepAlive, {}, fault, headOnly);
      return;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
      Generated(404, "no such file\n", answer.keepAlive, {}, fault, headOnly);
      return;
    }
    answer.file.open(file, std::ios::binary);
    // The size is fixed here and becomes the promised length; WriteNext notices if the file turns
    // out shorter.
    const std::uint64_t size = std::filesystem::file_size(file, ec);
    if (!answer.file || ec) {
      Generated(403, "file cannot be read\n", answer.keepAlive, {}, fault, headOnly);
      return;
    }

    const Http::RangeAnswer range =
        fault.ignoreRange ? Http::RangeAnswer{} : Http::ResolveRange(m_head.Header("Range"), size);
    std::vector<std::pair<std::string, std::string>> headers = {
        {"Content-Type", std::string(Http::ContentTypeFor(file))}, {"Accept-Ranges", "bytes"}};
    int status = 200;
    std::uint64_t first = 0;
    std::uint64_t length = size;
    if (range.kind == Http::RangeAnswer::Kind::Unsatisfiable) {
      status = 416;
      length = 0;
      headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
    } else if (range.kind == Http::RangeAnswer::Kind::Partial) {
      status = 206;
      // For a 1000-byte file and a request for bytes 200-299, wrongRange answers "bytes
      // 0-999/1000" with all 1000 bytes. The size test keeps size - 1 from wrapping on an empty
      // file.
      const Http::ByteRange sent = fault.wrongRange && size > 0 ? Http::ByteRange{0, size - 1} : range.range;
      first = sent.first;
      length = sent.Length();
      headers.emplace_back("Content-Range", "bytes " + std::to_string(sent.first) + "-" +
                                                std::to_string(sent.last) + "/" + std::to_string(size));
    }
    // WriteNext reads on from the current position and does not seek, so the start of the range
    // has to be set here.
    if (first > 0) answer.file.seekg(static_cast<std::streamoff>(first));
    StartAnswer(status, headers, length, fault, headOnly);
  }

  void Control(const std::string& command, const std::string& body) {
    const std::string& method = m_head.method;
    if (command == "faults") {
      if (method == "GET") {
        std::string text;
        for (const auto& rule : Faults()) text += FormatFaultRule(rule) + "\n";
        Generated(200, text, m_answer->keepAlive);
        return;
      }
      if (method == "DELETE") {
        {
          std::lock_guard lock(m_server.faultMutex);
          m_server.faults.clear();
        }
        Generated(200, "no fault rules\n", m_answer->keepAlive);
        return;
      }
      if (method == "PUT" || method == "POST") {
        // All lines are parsed before the lock is taken and the list is touched, so one bad line
        // leaves the current rules as they were.
        std::vector<UpdateFaultRule> rules;
        try {
          for (const auto& line : Lines(body)) rules.push_back(ParseFaultRule(line));
        } catch (const std::invalid_argument& e) {
          Generated(400, std::string(e.what()) + "\n", m_answer->keepAlive);
          return;
        }
        std::size_t count = 0;
        {
          std::lock_guard lock(m_server.faultMutex);
          // PUT replaces and POST appends: with 2 rules in place and 3 in the body, PUT reports 3
          // and POST 5. Clearing and inserting under one lock keeps other threads from seeing a
          // half-changed list.
          if (method == "PUT") m_server.faults.clear();
          m_server.faults.insert(m_server.faults.end(), rules.begin(), rules.end());
          count = m_server.faults.size();
        }
        Generated(200, std::to_string(count) + " fault rules\n", m_answer->keepAlive);
        return;
      }
      Generated(405, "GET, PUT, POST or DELETE\n", m_answer->keepAlive,
                {{"Allow", "GET, PUT, POST, DELETE"}});
      return;
    }
    if (command == "requests") {
      if (method != "GET") {
        Generated(405, "GET only\n", m_answer->keepAlive, {{"Allow", "GET"}});
        return;
      }
      std::vector<ServedRequest> taken;
      {
        std::lock_guard lock(m_server.recordMutex);
        // Taken and emptied in one step under the lock, so each request is listed once and none
        // recorded in between is lost.
        taken = std::exchange(m_server.records, {});
      }
      std::string text;
      for (const auto& request : taken)
        text += request.method + " " + request.target + " " + std::to_string(request.status) + " " +
                std::to_string(request.bodyBytes) + "\n";
      Generated(200, text, m_answer->keepAlive);
      return;
    }
    Generated(404, "no such control path\n", m_answer->keepAlive);
  }

  // Returns a copy, so the text is formatted without holding the lock.
  std::vector<UpdateFaultRule> Faults() const {
    std::lock_guard lock(m_server.faultMutex);
    return m_server.faults;
  }

  // A request that cannot be read on: answered, then the connection is closed. Without a parsed head the
  // record says why in place of the target.
  void Refuse(int status, const std::string& why, bool headParsed) {
    BeginAnswer();
    // m_head still holds the previous request on this connection, or nothing, so what BeginAnswer
    // copied from it is replaced.
    if (!headParsed) {
      m_answer->request.method = "-";
      m_answer->request.target = why;
      m_answer->request.range.clear();
    }
    Generated(status, std::string(Http::ReasonPhrase(status)) + ": " + why + "\n", false);
  }

  // An answer whose body is a short text made here.
  void Generated(int status, std::string text, bool keepAlive,
                 std::vector<std::pair<std::string, std::string>> headers = {}, const UpdateFault& fault = {},
                 bool headOnly = false) {
    m_answer->keepAlive = keepAlive;
    m_answer->textBody = std::move(text);
    headers.emplace(headers.begin(), "Content-Type", "text/plain; charset=utf-8");
    StartAnswer(status, headers, m_answer->textBody.size(), fault, headOnly);
  }

  void StartAnswer(int status, const std::vector<std::pair<std::string, std::string>>& headers,
                   std::uint64_t length, const UpdateFault& fault, bool headOnly) {
    Answer& answer = *m_answer;
    answer.request.status = status;
    // HEAD sends no body but still declares the length GET would have: for a 1000-byte file,
    // Content-Length is 1000 and bodyLength is 0. A cut has nothing to act on then, and the answer
    // counts as complete.
    answer.bodyLength = headOnly ? 0 : length;
    // The end of the body is the end of the connection: without a length, or with one that lies.
    if (fault.noLength || fault.declareLength) answer.keepAlive = false;

    std::string head = "HTTP/1.1 " + std::to_string(status);
    head += ' ';
    head += Http::ReasonPhrase(status);
    head += "\r\n";
    for (const auto& [name, value] : headers) head.append(name).append(": ").append(value).append("\r\n");
    if (!fault.noLength)
      head += "Content-Length: " + std::to_string(fault.declareLength.value_or(length)) + "\r\n";
    head += answer.keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    answer.head = std::move(head);

    // The finished head waits in m_answer during the delay. In one-at-a-time mode the turn is held
    // for that time too.
    if (fault.delay.count() > 0) {
      const std::uint64_t generation = ++m_timerGeneration;
      m_timer.expires_after(fault.delay);
      m_timer.async_wait([self = shared_from_this(), generation](std::error_code ec) {
        if (ec || self->m_finished || generation != self->m_timerGeneration) return;
        self->WriteNext();
      });
      return;
    }
    WriteNext();
  }

  // Writes the head (first time) and the next chunk of the body, up to a cut.
  void WriteNext() {
    Answer& answer = *m_answer;
    std::uint64_t limit = answer.bodyLength;
    if (answer.cutAfter) limit = std::min(limit, *answer.cutAfter);
    // bodyBytes does not pass the limit, so the subtraction cannot wrap. An uncut body of 600000
    // bytes goes out as 262144, 262144 and 75712.
    const std::uint64_t remaining = limit - answer.request.bodyBytes;
    // The head test matters for an empty body or a cut at 0: nothing remains, yet the head still
    // has to be written once.
    if (remaining == 0 && answer.head.empty()) {
      BodyWritten();
      return;
    }
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kChunkBytes));
    // A member rather than a local, because async_write reads from it after this function has
    // returned.
    m_chunk.resize(size);
    if (size > 0) {
      if (answer.file.is_open()) {
        answer.file.read(m_chunk.data(), static_cast<std::streamsize>(size));
        // The declared length can no longer be met, so the connection is closed. Finish destroys
        // m_answer through EndAnswer, so `answer` must not be used after it.
        if (static_cast<std::size_t>(answer.file.gcount()) != size) {
          Finish("file read failed (did it shrink?)");
          return;
        }
      } else {
        std::copy_n(answer.textBody.data() + answer.request.bodyBytes, size, m_chunk.data());
      }
    }
    const std::array<asio::const_buffer, 2> buffers = {asio::buffer(answer.head), asio::buffer(m_chunk)};
    const std::size_t headSize = answer.head.size();
    // Tells Finish to leave m_answer alone, since the handler below still needs it.
    m_writing = true;
    asio::async_write(m_socket, buffers,
                      [self = shared_from_this(), headSize](std::error_code ec, std::size_t n) {
                        self->m_writing = false;
                        Answer& written = *self->m_answer;
                        written.head.clear();
                        // n covers the head as well: with a 200-byte head, n = 1200 means 1000
                        // body bytes, and n = 150 means none. Counting comes before the m_finished
                        // test, so a cut answer's record includes this write.
                        written.request.bodyBytes += n > headSize ? n - headSize : 0;
                        if (self->m_finished) {
                          self->EndAnswer(false, self->m_finishReason);
                          return;
                        }
                        if (ec) {
                          self->Finish("write failed: " + ec.message());
                          return;
                        }
                        self->WriteNext();
                      });
  }

  void BodyWritten() {
    Answer& answer = *m_answer;
    // Reaching cutAfter is not enough: with a limit of 1000, a body of 5000 is cut and one of 800
    // is complete.
    const bool cut = answer.request.bodyBytes < answer.bodyLength;
    if (cut && answer.dropAtCut) {
      EndAnswer(false, "dropped");
      CloseAfterAnswer("dropped");
      return;
    }
    if (cut) {
      // No timer runs during a stall, so it lasts until the client closes or the server stops, and
      // the one-at-a-time turn stays taken.
      DrainUntilClosed("stalled until the client closed");  // the answer stays open: Finish records it
      return;
    }
    // Copied, because EndAnswer destroys the answer.
    const bool keepAlive = answer.keepAlive;
    EndAnswer(true, "");
    if (keepAlive) {
      ReadHead();
    } else {
      CloseAfterAnswer("done");
    }
  }

  // Ends the stream after what was written, then waits a little for the client's end before closing:
  // closing with unread input would make the kernel send a reset, and a client can lose the answer to it.
  void CloseAfterAnswer(const std::string& reason) {
    std::error_code ec;
    m_socket.shutdown(asio::socket_base::shutdown_send, ec);
    const std::uint64_t generation = ++m_timerGeneration;
    m_timer.expires_after(kLingerTimeout);
    // Bounds the wait for a client that keeps its side open. The answer has already been recorded,
    // so Finish only closes here.
    m_timer.async_wait([self = shared_from_this(), generation, reason](std::error_code timerError) {
      if (timerError || self->m_finished || generation != self->m_timerGeneration) return;
      self->Finish(reason);
    });
    DrainUntilClosed(reason);
  }

  // Reads and drops whatever comes until the client closes.
  void DrainUntilClosed(std::string reason) {
    m_socket.async_read_some(asio::buffer(m_drain), [self = shared_from_this(), reason = std::move(reason)](
                                                        std::error_code ec, std::size_t) mutable {
      if (self->m_finished) return;
      if (ec) {
        self->Finish(reason);
        return;
      }
      self->DrainUntilClosed(std::move(reason));
    });
  }

  // Called once for each answer, complete or cut. It logs, records, destroys m_answer and passes
  // the turn on, so callers must not touch the answer afterwards.
  void EndAnswer(bool complete, const std::string& reason) {
    m_answering = false;
    Answer& answer = *m_answer;
    ServedRequest& request = answer.request;
    request.complete = complete;
    std::string line = "update: #" + std::to_string(m_id) + " " + m_peer + " " + request.method + " " +
                       request.target + " -> " + std::to_string(request.status) + ", " +
                       std::to_string(request.bodyBytes) + " of " + std::to_string(answer.bodyLength) +
                       " bytes";
    if (!request.range.empty()) line += ", range " + request.range;
    if (!request.fault.empty()) line += ", fault " + request.fault;
    if (!complete) line += ", cut (" + reason + ")";
    m_server.Log(line);
    if (answer.record) m_server.Record(std::move(request));
    m_answer.reset();
    m_server.ReleaseTurn(m_id);
  }

  UpdateServer::Impl& m_server;
  asio::ip::tcp::socket m_socket;
  asio::steady_timer m_timer;
  std::uint64_t m_timerGeneration = 0;
  const std::uint64_t m_id;
  std::string m_peer;
  asio::streambuf m_in;
  // Kept until the next head is parsed: a request that waited for its turn still reads its method
  // and Range from it.
  Http::RequestHead m_head;
  std::unique_ptr<Answer> m_answer;
  std::filesystem::path m_waitingFile;
  std::vector<char> m_chunk;
  std::array<char, 4096> m_drain{};
  bool m_answering = false;
  bool m_writing = false;
  std::string m_finishReason;
  bool m_finished = false;
};

void UpdateServer::Impl::Accepted(asio::ip::tcp::socket socket) {
  const std::uint64_t id = nextId++;
  auto connection = std::make_shared<Connection>(*this, std::move(socket), id);
  connections.emplace(id, connection);
  connection->Start();
}

// Gives the turn at once when it is free; otherwise the connection joins the end of the queue.
bool UpdateServer::Impl::TakeTurn(const std::shared_ptr<Connection>& connection) {
  if (!turnHolder) {
    turnHolder = connection->Id();
    return true;
  }
  turnQueue.push_back(connection);
  return false;
}

void UpdateServer::Impl::ReleaseTurn(std::uint64_t id) {
  // Finish and EndAnswer call this without checking who holds the turn. An empty holder also
  // differs from id, so the call does nothing outside one-at-a-time mode.
  if (turnHolder != id) return;
  turnHolder.reset();
  while (!turnQueue.empty()) {
    const std::shared_ptr<Connection> next = turnQueue.front().lock();
    turnQueue.pop_front();
    if (!next) continue;
    turnHolder = next->Id();
    // Posted instead of called, so the releasing connection completes its own step first and a
    // long queue does not nest calls. The holder is already set, so no other request can slip in
    // between.
    asio::post(loop.Io(), [next] { next->TurnCame(); });
    return;
  }
}

UpdateServer::UpdateServer(UpdateServerOptions options) : m_impl(std::make_unique<Impl>(std::move(options))) {
  // The live list is a copy: TakeFault uses it up while options.faults stays as given.
  m_impl->faults = m_impl->options.faults;
}

UpdateServer::~UpdateServer() {
  // Also runs after an explicit Stop, as in RunUpdate, or after a Start that threw, so Stop has to
  // allow both.
  Stop();
}

void UpdateServer::Start() {
  Impl& impl = *m_impl;
  std::error_code ec;
  // Made absolute with links resolved, so a later change of working directory does not move the
  // served folder.
  impl.root = std::filesystem::canonical(impl.options.root, ec);
  if (ec || !std::filesystem::is_directory(impl.root))
    throw std::invalid_argument("update: root \"" + impl.options.root + "\" is not a folder");
  const auto local = impl.loop.Listen(impl.options.host, impl.options.port);
  // Built from the endpoint actually bound, so with port 0 it names the port the system chose.
  impl.baseUrl = "http://" + DescribeEndpoint(local);
  impl.Log("update: serving " + impl.root.string() + " on " + impl.baseUrl + "/");
  for (const auto& rule : impl.faults) impl.Log("update: fault rule " + FormatFaultRule(rule));
  if (impl.options.control)
    impl.Log("update: control paths under " + impl.baseUrl + std::string(kControlPrefix));
  if (impl.options.oneAtATime) impl.Log("update: one file answer at a time");
  // Comes last, so the root and base URL are set before the first connection is accepted.
  impl.loop.Run([&impl](asio::ip::tcp::socket socket) { impl.Accepted(std::move(socket)); });
}

void UpdateServer::Stop() {
  Impl& impl = *m_impl;
  // The connections belong to the server thread, so closing them is handed to the loop.
  impl.loop.Stop([&impl] {
    // A snapshot: finishing a connection removes it from the map.
    std::vector<std::shared_ptr<Connection>> open;
    open.reserve(impl.connections.size());
    for (auto& entry : impl.connections) open.push_back(entry.second);
    for (auto& connection : open) connection->Finish("server stopping");
    // Ids start at 1, so nextId - 1 is the number of connections accepted.
    impl.Log("update: stopped after " + std::to_string(impl.nextId - 1) + " connections");
  });
}

std::uint16_t UpdateServer::Port() const {
  return m_impl->loop.Port();
}

// Empty until Start has begun to listen.
std::string UpdateServer::BaseUrl() const {
  return m_impl->baseUrl;
}

// Affects answers that begin afterwards; one in progress keeps the fault it took.
void UpdateServer::SetFaults(std::vector<UpdateFaultRule> rules) {
  std::lock_guard lock(m_impl->faultMutex);
  m_impl->faults = std::move(rules);
}

void UpdateServer::AddFault(UpdateFaultRule rule) {
  std::lock_guard lock(m_impl->faultMutex);
  // Goes to the end, so an earlier rule that matches the same path wins.
  m_impl->faults.push_back(std::move(rule));
}

void UpdateServer::ClearFaults() {
  SetFaults({});
}

std::vector<UpdateFaultRule> UpdateServer::Faults() const {
  std::lock_guard lock(m_impl->faultMutex);
  // A copy of the live list: used-up rules are missing, and `times` shows what is left.
  return m_impl->faults;
}

std::vector<ServedRequest> UpdateServer::TakeRequests() {
  std::lock_guard lock(m_impl->recordMutex);
  // Empties the same record that the control path `requests` reads, so each request reaches just
  // one of the two.
  return std::exchange(m_impl->records, {});
}

}  // namespace HarlServer
