#pragma once

#include <sodium.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

// The per-user key that protects the account's tokens. Its bytes live in guarded memory that
// is locked out of swap and wiped when the key goes.
class SecretKey {
 public:
  static constexpr std::size_t size = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;

  // sodium_init() must have succeeded before any key is made.
  static SecretKey random();
  // The form kept in the secret store; none when the text is not a key of the right size.
  static std::optional<SecretKey> from_text(std::string_view text);
  std::string to_text() const;

  std::span<const unsigned char, size> bytes() const {
    return std::span<const unsigned char, size>(bytes_.get(), size);
  }

 private:
  SecretKey();
  struct Free {
    void operator()(unsigned char* bytes) const { sodium_free(bytes); }
  };
  std::unique_ptr<unsigned char[], Free> bytes_;
};

// A protected text starts with this, which no token the service hands out contains (tokens
// carry no ":"), so a stored value tells by itself whether it still has to be opened.
inline constexpr std::string_view kSealedPrefix = "protected:v1:";

// The length of the sealed form of a text of `text_size` bytes, so that a limit on what may be
// sealed gives the limit on what may be opened.
std::size_t sealed_text_size(std::size_t text_size);

// Encrypts and authenticates `text` under `key` with a fresh random nonce.
std::string seal_text(const SecretKey& key, std::string_view text);
// The text sealed under `key`; none when `sealed` is not one of ours, was altered or was
// sealed under another key.
std::optional<std::string> open_sealed_text(const SecretKey& key, std::string_view sealed);

}  // namespace velmora
