#pragma once
// SHA-256 message digests (FIPS 180-4). Bytes are appended with Update; Finish pads the message,
// returns the 32-byte digest and resets the hasher for the next message. Whole 64-byte blocks
// are compressed straight from the caller's bytes.

#include "runtime/hashing/Sha256Blocks.h"

#include <array>
#include <cstdint>
#include <istream>
#include <span>
#include <vector>

namespace Qor::Security {

class Sha256 {
public:
    static constexpr std::size_t DigestSize = 32;
    static constexpr std::size_t BlockSize = 64;

    // The block compression a hasher runs.
    enum class Compression {
        Portable,
        // The processor's SHA extensions; only available where IsAvailable says so.
        ShaExtensions,
    };

    // A hasher with the process-wide compression: the SHA extensions when the processor has
    // them, checked once.
    Sha256();
    // A hasher with the given compression; throws Qor::ArgumentException when the processor
    // cannot run it.
    explicit Sha256(Compression compression);

    void Update(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> Finish();

    // The digest of everything read from input, read in 64 KiB pieces. A stream that has
    // already failed gives the digest of the empty message.
    static std::vector<std::uint8_t> HashStream(std::istream& input);

    static Compression DefaultCompression();
    static bool IsAvailable(Compression compression);

private:
    void Reset();

    Sha256Blocks::BlockFunction compress_;
    std::array<std::uint32_t, 8> state_{};
    std::array<std::uint8_t, BlockSize> buffer_{};
    std::uint64_t buffered_ = 0;
    std::uint64_t total_ = 0;
};

} // namespace Qor::Security
