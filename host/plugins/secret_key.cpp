/*
 * Keeps the per-user key in memory from sodium_malloc and seals texts with XChaCha20-Poly1305,
 * writing keys and sealed bytes as URL-safe base64 without padding. A sealed text is kSealedPrefix
 * followed by the base64 of nonce, ciphertext and tag. kPurpose goes in as associated data, so
 * opening needs the same key and the same purpose.
 */
#include "host/plugins/secret_key.hpp"

#include <algorithm>
#include <new>
#include <vector>

namespace velmora {
namespace {

constexpr std::size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr int kTextVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
// Binds every sealed text to what it is for, so it cannot be passed off as anything else.
constexpr std::string_view kPurpose = "com.kestrune.player account token";

std::string to_base64(std::span<const unsigned char> bytes) {
  // sodium_base64_encoded_len counts a terminating zero: a 32-byte key needs 43 characters plus 1,
  // and the zero is cut off below.
  std::string text(sodium_base64_encoded_len(bytes.size(), kTextVariant), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), kTextVariant);
  text.resize(text.size() - 1);  // the terminating zero
  return text;
}

std::optional<std::vector<unsigned char>> from_base64(std::string_view text) {
  std::vector<unsigned char> bytes(text.size());
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, decoding stops at the first character outside the alphabet, so comparing
  // it with the text's end rejects trailing junk.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end, kTextVariant) !=
          0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

const unsigned char* purpose_bytes() { return reinterpret_cast<const unsigned char*>(kPurpose.data()); }

}  // namespace

SecretKey::SecretKey() : bytes_(static_cast<unsigned char*>(sodium_malloc(size))) {
  if (!bytes_) throw std::bad_alloc();
}

SecretKey SecretKey::random() {
  SecretKey key;
  crypto_aead_xchacha20poly1305_ietf_keygen(key.bytes_.get());
  return key;
}

std::optional<SecretKey> SecretKey::from_text(std::string_view text) {
  auto bytes = from_base64(text);
  // Decoded bytes of the wrong length may still be key material, so they are wiped first.
  if (!bytes || bytes->size() != size) {
    if (bytes) sodium_memzero(bytes->data(), bytes->size());
    return std::nullopt;
  }
  SecretKey key;
  std::copy(bytes->begin(), bytes->end(), key.bytes_.get());
  sodium_memzero(bytes->data(), bytes->size());
  return key;
}

std::string SecretKey::to_text() const { return to_base64(bytes()); }

std::size_t sealed_text_size(std::size_t text_size) {
  // Less one for the zero, as in to_base64: an empty text seals to 24+16=40 bytes, 54 characters,
  // plus the 13-character prefix, 67.
  return kSealedPrefix.size() + sodium_base64_encoded_len(kNonceSize + text_size + kTagSize, kTextVariant) - 1;
}

std::string seal_text(const SecretKey& key, std::string_view text) {
  std::vector<unsigned char> sealed(kNonceSize + text.size() + kTagSize);
  randombytes_buf(sealed.data(), kNonceSize);
  unsigned long long length = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(
      sealed.data() + kNonceSize, &length, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
      purpose_bytes(), kPurpose.size(), nullptr, sealed.data(), key.bytes().data());
  return std::string(kSealedPrefix) + to_base64(sealed);
}

std::optional<std::string> open_sealed_text(const SecretKey& key, std::string_view sealed) {
  if (!sealed.starts_with(kSealedPrefix)) return std::nullopt;
  const auto bytes = from_base64(sealed.substr(kSealedPrefix.size()));
  // Shorter input cannot be sealed output, and the check keeps the subtraction below from
  // wrapping.
  if (!bytes || bytes->size() < kNonceSize + kTagSize) return std::nullopt;
  std::string text(bytes->size() - kNonceSize - kTagSize, '\0');
  unsigned long long length = 0;
  // Fails on any tag mismatch, such as another key or an altered byte.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          reinterpret_cast<unsigned char*>(text.data()), &length, nullptr, bytes->data() + kNonceSize,
          bytes->size() - kNonceSize, purpose_bytes(), kPurpose.size(), bytes->data(), key.bytes().data()) != 0) {
    return std::nullopt;
  }
  text.resize(length);
  return text;
}

}  // namespace velmora
