/*
 * Turns a polled HTTP transfer into one settled result. Nothing is pushed to the request: the
 * getters for result, error, status and body run Poll first, which returns at once while the
 * transfer runs and takes the body when it has ended. A texture body then goes to the background
 * worker, and later polls look for the end of the decode. Once the result leaves InProgress, Poll
 * changes nothing more.
 */
#include "engine/net/WebRequest.h"

#include <atomic>

#include "engine/assets/AssetPayloads.h"
#include "engine/assets/BackgroundWorker.h"

namespace Engine {

// A texture body on its way through the background worker: the worker owns it until `done`.
struct WebRequest::DecodedImage {
  std::vector<std::uint8_t> bytes;
  AssetPayloads::Decoded<AssetPayloads::TextureData> texture;
  std::atomic<bool> done{false};
};

// Uses new because the constructor is private, out of reach of std::make_shared.
std::shared_ptr<WebRequest> WebRequest::Get(std::string url, std::chrono::milliseconds timeout) {
  return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), Kind::Bytes, timeout));
}

std::shared_ptr<WebRequest> WebRequest::GetTexture(std::string url, std::chrono::milliseconds timeout) {
  return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), Kind::Texture, timeout));
}

WebRequest::WebRequest(std::string url, Kind kind, std::chrono::milliseconds timeout)
    : m_url(std::move(url)), m_kind(kind) {
  HttpRequestOptions options;
  options.timeout = timeout;
  // Passes m_url, since the url parameter has already been moved from.
  m_http = HttpRequest::Get(m_url, options);
}

WebRequest::~WebRequest() = default;

void WebRequest::Poll() const {
  if (m_result != Result::InProgress) return;
  if (m_decoded) {
    // The acquire pairs with the worker's release store; until it reads true, bytes and texture
    // belong to the worker.
    if (!m_decoded->done.load(std::memory_order_acquire)) return;
    m_data = std::move(m_decoded->bytes);
    if (m_decoded->texture.value) {
      // m_decoded is kept on success because Texture() takes the pixels from it.
      Settle(Result::Success, {});
    } else {
      Settle(Result::DataProcessingError, "Cannot decode the image: " + m_decoded->texture.error);
      m_decoded.reset();
    }
    return;
  }
  if (!m_http->IsDone()) return;
  m_status = m_http->StatusCode();
  // Tested before the status, so a 404 whose body broke off counts as ConnectionError.
  if (m_http->Failed()) {
    m_data = m_http->ReadAll();
    Settle(Result::ConnectionError, m_http->Error());
    return;
  }
  if (m_status >= 400) {
    m_data = m_http->ReadAll();
    const std::string line = m_http->StatusLine();
    // With no status line, a status of 404 gives "HTTP 404".
    Settle(Result::ProtocolError, line.empty() ? "HTTP " + std::to_string(m_status) : line);
    return;
  }
  if (m_kind == Kind::Texture) {
    m_decoded = std::make_shared<DecodedImage>();
    m_decoded->bytes = m_http->ReadAll();
    // The captured reference keeps the image alive if the request is aborted or destroyed during
    // the decode.
    BackgroundWorker::Post([image = m_decoded] {
      image->texture = AssetPayloads::DecodeTexture(image->bytes);
      image->done.store(true, std::memory_order_release);
    });
    return;
  }
  m_data = m_http->ReadAll();
  Settle(Result::Success, {});
}

void WebRequest::Settle(Result result, std::string error) const {
  m_result = result;
  m_error = std::move(error);
}

bool WebRequest::IsDone() const {
  Poll();
  return m_result != Result::InProgress;
}

float WebRequest::DownloadProgress() const {
  if (IsDone()) return 1.0f;
  // With 1000 of 4000 bytes received this gives 0.25. A texture request can show 1 here while its
  // decode still runs.
  const auto length = m_http->ContentLength();
  if (!length || *length == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(m_http->BytesReceived()) / static_cast<double>(*length));
}

std::uint64_t WebRequest::DownloadedBytes() const {
  return m_http->BytesReceived();
}

WebRequest::Result WebRequest::GetResult() const {
  Poll();
  return m_result;
}

const std::string& WebRequest::Error() const {
  Poll();
  return m_error;
}

int WebRequest::ResponseCode() const {
  Poll();
  return m_result == Result::InProgress ? m_http->StatusCode() : m_status;
}

const std::vector<std::uint8_t>& WebRequest::Data() const {
  Poll();
  return m_data;
}

std::string WebRequest::Text() const {
  Poll();
  return std::string(m_data.begin(), m_data.end());
}

Texture2D* WebRequest::Texture() const {
  Poll();
  if (m_result != Result::Success || !m_decoded) return nullptr;
  auto& decoded = m_decoded->texture.value;
  if (!decoded) return nullptr;
  if (!m_textureMade) {
    // Set before the pixels are moved out, so the texture is made only once; later calls just ask
    // the handle.
    m_textureMade = true;
    auto& texture = *decoded;
    m_texture = Object::Create<Texture2D>(m_url, texture.width, texture.height, std::move(texture.rgba));
  }
  return m_texture.Get();
}

void WebRequest::Abort() {
  // Takes a result that is already there first, so aborting a finished request does not replace
  // its outcome.
  Poll();
  if (m_result != Result::InProgress) return;
  m_http->Abort();
  m_decoded.reset();  // a decode under way finishes on the worker and is dropped
  m_status = m_http->StatusCode();
  Settle(Result::ConnectionError, std::string(HttpErrors::Aborted));
}

}  // namespace Engine
