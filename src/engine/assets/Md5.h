#pragma once
// MD5 digests (OpenSSL EVP): the bundle content hash, the hashed bundle names and the checksum lists all use
// it, as do the scripts' md5 helpers. Text form: 32 lowercase hexadecimal digits, two per byte in digest
// order. Any thread; one Md5 object per thread at a time.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/assets/Hash128.h"

namespace Engine {

class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  void Update(std::span<const std::uint8_t> bytes);
  // The digest of everything given to Update; the object starts over afterwards.
  Hash128 Finish();

  static Hash128 Digest(std::span<const std::uint8_t> bytes);
  // The text form of the digest of the text's bytes (UTF-8 as given).
  static std::string HexDigest(std::string_view text);

 private:
  struct Context;
  std::unique_ptr<Context> m_context;
};

}  // namespace Engine
