#pragma once
// WebRequest: a GET whose whole answer is wanted at once, as text, bytes or a decoded texture, with the
// failure as one error text. Routines wait for it like for any other operation:
//
//   auto request = Engine::WebRequest::Get(url, std::chrono::seconds(5));
//   co_await request;                                   // resumed once IsDone()
//   if (request->GetResult() == Engine::WebRequest::Result::Success) Use(request->Text());
//   else Report(request->Error());
//
// Error texts: a failed transfer gives one of Engine::HttpErrors (HttpRequest.h), e.g. "Request timeout"
// or "Cannot resolve destination host"; an answer with a status of 400 or more gives its status line as
// sent, e.g. "HTTP/1.1 404 Not Found" (its body stays readable); a texture request whose body is not a
// readable image gives "Cannot decode the image: " and the reason.
//
// The transfer runs on the HTTP thread and a texture is decoded on the background worker; the results are
// taken, and the texture object is made, on the main thread when it polls (IsDone and the getters).
// Thread rules: main thread only. Destroying a request that is not done aborts it.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/assets/Texture2D.h"
#include "engine/net/HttpRequest.h"

namespace Engine {

class WebRequest {
 public:
  enum class Result {
    InProgress,
    Success,
    ConnectionError,      // the transfer failed (HttpErrors) or was aborted
    ProtocolError,        // the answer's status is 400 or more
    DataProcessingError,  // the body is not a readable image (texture requests)
  };

  // A GET whose body is kept as bytes (Data, Text). A timeout of 0 means none.
  static std::shared_ptr<WebRequest> Get(std::string url, std::chrono::milliseconds timeout = {});
  // A GET whose body is decoded as an image (PNG, JPEG, ...) into a texture.
  static std::shared_ptr<WebRequest> GetTexture(std::string url, std::chrono::milliseconds timeout = {});

  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;
  ~WebRequest();

  const std::string& Url() const { return m_url; }

  bool IsDone() const;
  // A routine may wait for it between frames too (engine/Routine.h): the transfer's end wakes the main
  // thread, and asking changes nothing.
  bool PollableBetweenFrames() const { return true; }
  // 0..1: the share of the declared length received (0 while the length is unknown); 1 once done.
  float DownloadProgress() const;
  std::uint64_t DownloadedBytes() const;
  Result GetResult() const;
  // Empty unless the result is an error.
  const std::string& Error() const;
  // The answer's status (0 before it and for file://).
  int ResponseCode() const;

  // The body, complete once done (empty before).
  const std::vector<std::uint8_t>& Data() const;
  std::string Text() const;
  // The decoded texture of a successful texture request, made on the first call; null otherwise. The
  // engine owns it like any texture: it lives until destroyed.
  Texture2D* Texture() const;

  // Ends the request now; it is done with ConnectionError and HttpErrors::Aborted.
  void Abort();

  struct DecodedImage;

 private:
  enum class Kind { Bytes, Texture };
  WebRequest(std::string url, Kind kind, std::chrono::milliseconds timeout);
  // Takes what the HTTP thread (and the decoder) produced once they are finished.
  void Poll() const;
  void Settle(Result result, std::string error) const;

  std::string m_url;
  Kind m_kind;
  std::shared_ptr<HttpRequest> m_http;
  // Taken on the main thread by Poll, which const getters call: hence mutable.
  mutable Result m_result = Result::InProgress;
  mutable std::string m_error;
  mutable int m_status = 0;
  mutable std::vector<std::uint8_t> m_data;
  mutable std::shared_ptr<DecodedImage> m_decoded;  // set while the image is decoded
  mutable Handle<Texture2D> m_texture;
  mutable bool m_textureMade = false;
};

}  // namespace Engine
