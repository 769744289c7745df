// Design: one thread drives one libcurl multi handle. Requests reach it through a queue; the owner's abort
// and the process exit reach it through curl_multi_wakeup, which interrupts curl_multi_poll. libcurl's own
// callbacks (head lines, body bytes) run on this thread and hand what arrived to the request's shared state
// under its mutex; a body piece is copied before the lock is taken, so the owner never waits for more than
// a push. Connections are reused between transfers to the same server (the multi handle's connection
// cache), which matters for many small downloads.
//
// The head of an answer is published when its empty line arrives, unless it is an interim answer (1xx) or
// a redirect that libcurl follows: then the next head replaces it. A file:// transfer has no head lines; its
// "head" (status 0, the file's size) is published with its first bytes or at its end.
#include <curl/curl.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/AsciiText.h"
#include "engine/MainThreadWake.h"
#include "engine/net/HttpTransport.h"

namespace Engine::HttpTransport {
namespace {

constexpr long kBufferBytes = 256 * 1024;
constexpr long kMaxRedirects = 8;
constexpr int kPollMs = 1000;

struct Transfer {
  std::shared_ptr<HttpRequest::Shared> shared;
  CURL* easy = nullptr;
  bool published = false;
  // The head being read; HTTP thread only.
  std::string statusLine;
  std::vector<std::pair<std::string, std::string>> headers;
  bool hasLocation = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

std::string Describe(CURLcode code, const char* detail) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return std::string(HttpErrors::CannotResolveHost);
    case CURLE_COULDNT_CONNECT:
      return std::string(HttpErrors::CannotConnect);
    case CURLE_OPERATION_TIMEDOUT:
      return std::string(HttpErrors::Timeout);
    case CURLE_GOT_NOTHING:
      return std::string(HttpErrors::NoData);
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      return std::string(HttpErrors::ConnectionLost);
    case CURLE_URL_MALFORMAT:
      return std::string(HttpErrors::MalformedUrl);
    case CURLE_UNSUPPORTED_PROTOCOL:
      return std::string(HttpErrors::UnsupportedProtocol);
    case CURLE_FILE_COULDNT_READ_FILE:
    case CURLE_READ_ERROR:
      return std::string(HttpErrors::CannotReadFile);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
      return std::string(HttpErrors::SecureConnection);
    case CURLE_TOO_MANY_REDIRECTS:
      return std::string(HttpErrors::TooManyRedirects);
    default:
      return detail != nullptr && detail[0] != '\0' ? std::string(detail)
                                                    : std::string(curl_easy_strerror(code));
  }
}

// Publishes the head: status and length from libcurl, the status line and headers as read.
void Publish(Transfer& transfer) {
  long status = 0;
  curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t length = -1;
  curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  HttpRequest::Shared& shared = *transfer.shared;
  std::lock_guard lock(shared.mutex);
  shared.hasResponse = true;
  shared.status = static_cast<int>(status);
  shared.statusLine = std::move(transfer.statusLine);
  shared.headers = std::move(transfer.headers);
  if (length >= 0) shared.contentLength = static_cast<std::uint64_t>(length);
  transfer.published = true;
}

std::size_t OnHeaderLine(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (transfer.published) return bytes;  // trailers of a chunked body
  const std::string_view line = Ascii::Trim(std::string_view(data, bytes), " \t\r\n");
  if (line.rfind("HTTP/", 0) == 0) {
    transfer.statusLine = line;
    transfer.headers.clear();
    transfer.hasLocation = false;
    return bytes;
  }
  if (line.empty()) {
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    const bool interim = status >= 100 && status < 200;
    const bool followed = status >= 300 && status < 400 && status != 304 && transfer.hasLocation;
    if (!interim && !followed) Publish(transfer);
    return bytes;
  }
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return bytes;
  const std::string_view name = Ascii::Trim(line.substr(0, colon));
  transfer.headers.emplace_back(std::string(name), std::string(Ascii::Trim(line.substr(colon + 1))));
  if (Ascii::EqualsIgnoreCase(name, "Location")) transfer.hasLocation = true;
  return bytes;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (transfer.shared->abortRequested.load()) return 0;  // ends the transfer with a write error
  if (!transfer.published) Publish(transfer);
  std::vector<std::uint8_t> piece(data, data + bytes);  // copied before taking the lock the reader wants
  HttpRequest::Shared& shared = *transfer.shared;
  std::lock_guard lock(shared.mutex);
  shared.pieces.push_back(std::move(piece));
  shared.available += bytes;
  shared.received += bytes;
  return bytes;
}

void Finish(HttpRequest::Shared& shared, std::string error) {
  {
    std::lock_guard lock(shared.mutex);
    if (shared.done) return;  // aborted by its owner meanwhile
    shared.done = true;
    shared.failed = !error.empty();
    shared.error = std::move(error);
  }
  MainThreadWake::Post();  // the owner may be waiting for this end between frames
}

// Set once the HTTP thread is gone at process exit, so a request destroyed later does not wake it.
std::atomic<bool> g_workerGone{false};

class Worker {
 public:
  static Worker& Instance() {
    static Worker worker;
    return worker;
  }

  Worker() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_multi = curl_multi_init();
    m_thread = std::thread([this] { Run(); });
  }

  ~Worker() {
    {
      std::lock_guard lock(m_mutex);
      m_stopping = true;
    }
    curl_multi_wakeup(m_multi);
    m_thread.join();
    g_workerGone = true;
    curl_multi_cleanup(m_multi);
    curl_global_cleanup();
  }

  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void Submit(std::shared_ptr<HttpRequest::Shared> shared) {
    {
      std::lock_guard lock(m_mutex);
      m_incoming.push_back(std::move(shared));
    }
    curl_multi_wakeup(m_multi);
  }

  void WakeUp() { curl_multi_wakeup(m_multi); }

 private:
  void Run() {
    for (;;) {
      std::vector<std::shared_ptr<HttpRequest::Shared>> incoming;
      {
        std::lock_guard lock(m_mutex);
        if (m_stopping) break;
        incoming.swap(m_incoming);
      }
      for (auto& shared : incoming) Begin(std::move(shared));
      EndAborted();
      int running = 0;
      curl_multi_perform(m_multi, &running);
      CollectFinished();
      curl_multi_poll(m_multi, nullptr, 0, kPollMs, nullptr);
    }
    for (auto& [easy, transfer] : m_active) {
      Finish(*transfer->shared, std::string(HttpErrors::Aborted));
      Remove(easy);
    }
    m_active.clear();
    std::lock_guard lock(m_mutex);
    for (auto& shared : m_incoming) Finish(*shared, std::string(HttpErrors::Aborted));
  }

  void Begin(std::shared_ptr<HttpRequest::Shared> shared) {
    if (shared->abortRequested.load()) return;
    auto transfer = std::make_unique<Transfer>();
    transfer->shared = std::move(shared);
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
      Finish(*transfer->shared, "cannot create a transfer");
      return;
    }
    transfer->easy = easy;
    const HttpRequestOptions& options = transfer->shared->options;
    curl_easy_setopt(easy, CURLOPT_URL, transfer->shared->url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kBufferBytes);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "HarlEngine");
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    if (options.timeout.count() > 0)
      curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
    const std::string range = options.rangeFrom ? std::to_string(*options.rangeFrom) + "-" : std::string();
    if (options.rangeFrom) curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());  // copied by libcurl
    if (curl_multi_add_handle(m_multi, easy) != CURLM_OK) {
      Finish(*transfer->shared, "cannot start the transfer");
      curl_easy_cleanup(easy);
      return;
    }
    m_active.emplace(easy, std::move(transfer));
  }

  void EndAborted() {
    for (auto it = m_active.begin(); it != m_active.end();) {
      if (it->second->shared->abortRequested.load()) {
        Remove(it->first);
        it = m_active.erase(it);
      } else {
        ++it;
      }
    }
  }

  void CollectFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      CURL* easy = message->easy_handle;
      const CURLcode result = message->data.result;
      const auto it = m_active.find(easy);
      if (it == m_active.end()) continue;
      Transfer& transfer = *it->second;
      if (result == CURLE_OK && !transfer.published) Publish(transfer);
      Finish(*transfer.shared, result == CURLE_OK ? std::string() : Describe(result, transfer.errorBuffer));
      Remove(easy);
      m_active.erase(it);
    }
  }

  void Remove(CURL* easy) {
    curl_multi_remove_handle(m_multi, easy);
    curl_easy_cleanup(easy);
  }

  CURLM* m_multi = nullptr;
  std::thread m_thread;
  std::map<CURL*, std::unique_ptr<Transfer>> m_active;  // HTTP thread only
  std::mutex m_mutex;
  std::vector<std::shared_ptr<HttpRequest::Shared>> m_incoming;  // under m_mutex
  bool m_stopping = false;                                       // under m_mutex
};

}  // namespace

void Submit(std::shared_ptr<HttpRequest::Shared> shared) {
  if (g_workerGone.load()) {
    Finish(*shared, std::string(HttpErrors::Aborted));
    return;
  }
  Worker::Instance().Submit(std::move(shared));
}

void WakeUp() {
  if (!g_workerGone.load()) Worker::Instance().WakeUp();
}

}  // namespace Engine::HttpTransport
