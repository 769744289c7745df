/*
 * Computes MD5 digests through an OpenSSL context that the constructor starts and Finish starts
 * again, so Update may follow either. Digest and HexDigest run the whole sequence on a temporary
 * object.
 */
#include "engine/assets/Md5.h"

#include <openssl/evp.h>

#include "engine/Errors.h"

namespace Engine {

struct Md5::Context {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(context); }
  void Start() {
    // The context is null if its allocation failed, and the start fails where OpenSSL does not
    // offer MD5.
    if (context == nullptr || EVP_DigestInit_ex(context, EVP_md5(), nullptr) != 1)
      throw Error("MD5 is not available");
  }
};

Md5::Md5() : m_context(std::make_unique<Context>()) {
  m_context->Start();
}
Md5::~Md5() = default;

void Md5::Update(std::span<const std::uint8_t> bytes) {
  if (!bytes.empty()) EVP_DigestUpdate(m_context->context, bytes.data(), bytes.size());
}

Hash128 Md5::Finish() {
  Hash128 hash;
  unsigned int length = 0;
  EVP_DigestFinal_ex(m_context->context, hash.bytes.data(), &length);
  m_context->Start();
  return hash;
}

Hash128 Md5::Digest(std::span<const std::uint8_t> bytes) {
  Md5 md5;
  md5.Update(bytes);
  return md5.Finish();
}

std::string Md5::HexDigest(std::string_view text) {
  return Digest({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}).ToString();
}

}  // namespace Engine
