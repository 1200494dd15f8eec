/*
 * Wraps libsodium and OpenSSL in string-based helpers: random bytes and tokens, hex and URL-safe
 * base64, SHA-256 through an OpenSSL digest context, HMAC-SHA256, constant-time comparison,
 * Argon2id password hashing and passphrase sealing. seal derives a key from the passphrase with a
 * fresh salt, encrypts under a random nonce, and returns the pieces as base64 along with the
 * limits it used. open_sealed checks those limits and sizes before it derives the key again and
 * decrypts. crypto_init must succeed before any other call here, since libsodium requires
 * sodium_init first.
 */
#include "crypto.hpp"

#include <vector>

namespace qav {

namespace {
// Argon2id at the cost that common guidance gives for interactive logins
// (19 MiB, two passes): real hashing that still keeps tests quick.
constexpr unsigned long long kPwOps = 2;
// 19 << 20 is 19,922,944 bytes.
constexpr size_t kPwMem = 19u << 20;
// Backups get the library's interactive limits for their key.
constexpr unsigned long long kSealOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kSealMem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
// A backup names its own limits; refuse ones that would let a crafted file
// make the node burn time or memory.
constexpr unsigned long long kMaxOps = 8;
// 256 << 20 is 268,435,456 bytes; together with the cap of 8 passes, this bounds the work one
// import can demand.
constexpr size_t kMaxMem = 256u << 20;

// Views a string's bytes as the unsigned char pointer libsodium takes, without copying.
const unsigned char* u(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
}  // namespace

// sodium_init returns 1 when already initialized, so a repeat call still counts as success; only
// -1 means failure.
bool crypto_init() { return sodium_init() >= 0; }

std::string random_bytes(size_t n) {
  std::string s(n, '\0');
  randombytes_buf(s.data(), n);
  return s;
}

// bin2hex writes 2n digits plus a NUL, so the buffer gets one extra byte, which pop_back removes.
// For example, 3 bytes give 6 digits.
std::string hex(std::string_view bytes) {
  std::string out(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), u(bytes), bytes.size());
  out.pop_back();
  return out;
}

std::string random_hex(size_t bytes) { return hex(random_bytes(bytes)); }

// ENCODED_LEN counts a trailing NUL, so the string is cut at its first NUL. 32 bytes encode to 43
// characters, the length of random_token's output.
std::string b64(std::string_view bytes) {
  const int v = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), v), '\0');
  sodium_bin2base64(out.data(), out.size(), u(bytes), bytes.size(), v);
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

// Decoded data is never longer than its text, so a buffer of text.size() bytes is enough. Any
// character outside the URL-safe no-padding alphabet makes it return nullopt.
std::optional<std::string> unb64(std::string_view text) {
  std::string out(text.size(), '\0');
  size_t len = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                        nullptr, &len, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
    return std::nullopt;
  out.resize(len);
  return out;
}

std::string random_token() { return b64(random_bytes(32)); }

std::string sha256_hex(std::string_view data) {
  Sha256 h;
  h.update(data.data(), data.size());
  return h.hex_digest();
}

// Throws bad_alloc if the context cannot be made or initialized, so any Sha256 that exists is
// ready for update.
Sha256::Sha256() : ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
  if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
}

// Finalizes the context; SHA-256 gives n = 32 bytes, which become 64 hex digits.
std::string Sha256::hex_digest() {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_DigestFinal_ex(ctx_.get(), d, &n);
  return hex(std::string_view(reinterpret_cast<char*>(d), n));
}

// The 32-byte MAC is returned as 64 hex digits.
std::string hmac_hex(std::string_view key, std::string_view msg) {
  crypto_auth_hmacsha256_state st;
  unsigned char d[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_init(&st, u(key), key.size());
  crypto_auth_hmacsha256_update(&st, u(msg), msg.size());
  crypto_auth_hmacsha256_final(&st, d);
  return hex(std::string_view(reinterpret_cast<char*>(d), sizeof d));
}

// Unequal lengths return false at once. For equal lengths, sodium_memcmp takes the same time
// wherever the bytes differ.
bool equal_ct(std::string_view a, std::string_view b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The output is libsodium's NUL-terminated string, which names the algorithm, the limits and the
// salt, so verify_password needs nothing else. A failure is thrown as bad_alloc.
std::string hash_password(std::string_view pw) {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, pw.data(), pw.size(), kPwOps, kPwMem) != 0) throw std::bad_alloc();
  return out;
}

bool verify_password(const std::string& hash, std::string_view pw) {
  return !hash.empty() && crypto_pwhash_str_verify(hash.c_str(), pw.data(), pw.size()) == 0;
}

namespace {
// Makes a 32-byte key. The salt must hold crypto_pwhash_SALTBYTES bytes: seal guarantees this by
// generating it, and open_sealed by checking its size first.
std::optional<std::string> derive_key(std::string_view pass, std::string_view salt, unsigned long long ops,
                                      size_t mem) {
  std::string key(crypto_aead_xchacha20poly1305_ietf_KEYBYTES, '\0');
  if (crypto_pwhash(reinterpret_cast<unsigned char*>(key.data()), key.size(), pass.data(), pass.size(), u(salt),
                    ops, mem, crypto_pwhash_ALG_ARGON2ID13) != 0)
    return std::nullopt;
  return key;
}
}  // namespace

// The box holds the plaintext plus a 16-byte tag. The derived key is zeroed as soon as it has been
// used.
Sealed seal(std::string_view plain, std::string_view passphrase) {
  std::string salt = random_bytes(crypto_pwhash_SALTBYTES);
  std::string nonce = random_bytes(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
  auto key = derive_key(passphrase, salt, kSealOps, kSealMem);
  if (!key) throw std::bad_alloc();
  std::vector<unsigned char> box(plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
  unsigned long long len = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(box.data(), &len, u(plain), plain.size(), nullptr, 0, nullptr,
                                             u(nonce), u(*key));
  sodium_memzero(key->data(), key->size());
  return Sealed{b64(salt), b64(nonce), b64(std::string_view(reinterpret_cast<char*>(box.data()), len)),
                kSealOps, kSealMem};
}

// The limits are checked before any decoding or key derivation, so a file's own numbers cannot
// start an oversized Argon2id run. The box must hold at least the tag, so plain's size cannot
// underflow.
std::optional<std::string> open_sealed(const Sealed& s, std::string_view passphrase) {
  if (s.ops < crypto_pwhash_OPSLIMIT_MIN || s.ops > kMaxOps || s.mem < crypto_pwhash_MEMLIMIT_MIN ||
      s.mem > kMaxMem)
    return std::nullopt;
  auto salt = unb64(s.salt), nonce = unb64(s.nonce), box = unb64(s.box);
  if (!salt || !nonce || !box || salt->size() != crypto_pwhash_SALTBYTES ||
      nonce->size() != crypto_aead_xchacha20poly1305_ietf_NPUBBYTES ||
      box->size() < crypto_aead_xchacha20poly1305_ietf_ABYTES)
    return std::nullopt;
  auto key = derive_key(passphrase, *salt, s.ops, s.mem);
  if (!key) return std::nullopt;
  std::string plain(box->size() - crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
  unsigned long long len = 0;
  int rc = crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &len,
                                                      nullptr, u(*box), box->size(), nullptr, 0, u(*nonce),
                                                      u(*key));
  sodium_memzero(key->data(), key->size());
  if (rc != 0) return std::nullopt;
  plain.resize(len);
  return plain;
}

}  // namespace qav
