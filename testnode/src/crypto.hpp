// Hashing, random values, password hashing and sealing: libsodium, except
// SHA-256, which OpenSSL computes several times faster (it uses the CPU's SHA
// instructions) and which every uploaded byte goes through.
#pragma once

#include <openssl/evp.h>
#include <sodium.h>

#include <memory>

#include <optional>
#include <string>
#include <string_view>

namespace qav {

bool crypto_init();
std::string random_bytes(size_t n);
std::string random_hex(size_t bytes);
// A bearer token or one-time code: 32 random bytes, URL-safe base64.
std::string random_token();
std::string hex(std::string_view bytes);
std::string sha256_hex(std::string_view data);
// A login is named by the first 16 hex digits of its token's SHA-256.
inline std::string token_id(std::string_view token) { return sha256_hex(token).substr(0, 16); }
std::string hmac_hex(std::string_view key, std::string_view msg);
bool equal_ct(std::string_view a, std::string_view b);

std::string b64(std::string_view bytes);
std::optional<std::string> unb64(std::string_view text);

// Argon2id in libsodium's self-describing string form.
std::string hash_password(std::string_view pw);
bool verify_password(const std::string& hash, std::string_view pw);

class Sha256 {
 public:
  Sha256();
  void update(const void* p, size_t n) { EVP_DigestUpdate(ctx_.get(), p, n); }
  std::string hex_digest();

 private:
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx_;
};

// Authenticated encryption (XChaCha20-Poly1305) under a key derived from a
// passphrase with Argon2id. Every field is base64 text except the limits.
struct Sealed {
  std::string salt, nonce, box;
  unsigned long long ops = 0;
  size_t mem = 0;
};
Sealed seal(std::string_view plain, std::string_view passphrase);
// nullopt when the passphrase is wrong, the limits are out of range or the
// box was altered.
std::optional<std::string> open_sealed(const Sealed& s, std::string_view passphrase);

}  // namespace qav
