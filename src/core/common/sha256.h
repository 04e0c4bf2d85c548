#pragma once
// SHA-256 and the base64 forms in which its digests are shown: the host-key
// fingerprint of an SSH server, and the digest that tells whether an export
// file equals the one uploaded last.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ravelin {

class Sha256 {
 public:
  using Digest = std::array<std::uint8_t, 32>;
  // kFastest uses the processor's SHA instructions where it has them
  // (x86-64 with the SHA extensions), a few times faster than the portable
  // code; the digests are the same.
  enum class Engine { kFastest, kPortable };

  explicit Sha256(Engine engine = Engine::kFastest);
  void Update(const void* data, std::size_t size);
  Digest Finish();  // the object is spent afterwards

  static Digest Of(std::string_view bytes) {
    Sha256 h;
    h.Update(bytes.data(), bytes.size());
    return h.Finish();
  }

 private:
  void Blocks(const std::uint8_t* p, std::size_t count);
  void Block(const std::uint8_t* p);

  bool extensions_ = false;

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> buffer_{};
  std::size_t used_ = 0;
  std::uint64_t length_ = 0;
};

// Standard base64 (RFC 4648) with "=" padding, or without it when `pad` is
// false (the form OpenSSH prints after "SHA256:").
std::string Base64(const void* data, std::size_t size, bool pad = true);

// Lower-case hexadecimal.
std::string Hex(const Sha256::Digest& digest);

}  // namespace ravelin
