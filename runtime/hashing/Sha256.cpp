/*
 * Computes SHA-256 over data that arrives in pieces of any size. Update passes full blocks to the
 * compression function picked at construction and keeps the remainder in buffer_; Finish pads that
 * remainder, extracts the digest and resets the object for a new message. Between calls buffered_
 * stays below BlockSize, and total_ counts the message bytes since the last reset.
 */
#include "runtime/hashing/Sha256.h"

#include "runtime/core/Exceptions.h"

#include <algorithm>
#include <cstring>

namespace Qor::Security {

namespace {

constexpr std::size_t StreamPiece = 65536;
// The padded length field fills the last 8 bytes of the final block.
constexpr std::size_t LengthOffset = Sha256::BlockSize - 8;

Sha256Blocks::BlockFunction BlockFunctionOf(Sha256::Compression compression) {
    return compression == Sha256::Compression::ShaExtensions ? &Sha256Blocks::CompressShaExtensions
                                                             : &Sha256Blocks::CompressPortable;
}

} // namespace

Sha256::Compression Sha256::DefaultCompression() {
    // The processor is asked once; later calls reuse the stored answer.
    static const Compression chosen =
        Sha256Blocks::ProcessorHasShaExtensions() ? Compression::ShaExtensions : Compression::Portable;
    return chosen;
}

bool Sha256::IsAvailable(Compression compression) {
    // The default is ShaExtensions exactly when the processor has them, so it doubles as the
    // feature test.
    return compression == Compression::Portable || DefaultCompression() == Compression::ShaExtensions;
}

Sha256::Sha256() : Sha256(DefaultCompression()) {}

Sha256::Sha256(Compression compression) : compress_(BlockFunctionOf(compression)) {
    if (!IsAvailable(compression)) {
        throw ArgumentException("The processor has no SHA extensions.");
    }
    Reset();
}

void Sha256::Reset() {
    state_ = Sha256Blocks::InitialState;
    buffered_ = 0;
    total_ = 0;
}

void Sha256::Update(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return;
    }
    total_ += bytes.size();
    if (buffered_ > 0) {
        // With 50 bytes buffered and 100 arriving, 14 complete the block; of the other 86, 64 are
        // compressed straight from the caller's memory and 22 are kept.
        const std::size_t take = std::min<std::size_t>(bytes.size(), BlockSize - buffered_);
        std::memcpy(buffer_.data() + buffered_, bytes.data(), take);
        buffered_ += take;
        bytes = bytes.subspan(take);
        if (buffered_ < BlockSize) {
            return;
        }
        compress_(state_.data(), buffer_.data(), 1);
        buffered_ = 0;
    }
    const std::size_t wholeBlocks = bytes.size() / BlockSize;
    if (wholeBlocks > 0) {
        compress_(state_.data(), bytes.data(), wholeBlocks);
        bytes = bytes.subspan(wholeBlocks * BlockSize);
    }
    if (!bytes.empty()) {
        std::memcpy(buffer_.data(), bytes.data(), bytes.size());
        buffered_ = bytes.size();
    }
}

std::vector<std::uint8_t> Sha256::Finish() {
    // There is room for the marker because Update never leaves a full buffer.
    buffer_[buffered_++] = 0x80;
    // A 55-byte remainder reaches 56 with the marker and still leaves room for the length; 56
    // bytes reach 57, so this block is closed with zeros and the length goes into another.
    if (buffered_ > LengthOffset) {
        std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(buffered_), buffer_.end(), 0);
        compress_(state_.data(), buffer_.data(), 1);
        buffered_ = 0;
    }
    std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(buffered_),
              buffer_.begin() + static_cast<std::ptrdiff_t>(LengthOffset), 0);
    const std::uint64_t bits = total_ * 8;
    for (std::size_t i = 0; i < 8; ++i) {
        // The length goes in as bits, highest byte first: a 3-byte message ends in 24, or 0x18.
        buffer_[LengthOffset + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    }
    compress_(state_.data(), buffer_.data(), 1);

    std::vector<std::uint8_t> digest(DigestSize);
    for (std::size_t i = 0; i < state_.size(); ++i) {
        for (std::size_t j = 0; j < 4; ++j) {
            digest[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * j));
        }
    }
    Reset();
    return digest;
}

std::vector<std::uint8_t> Sha256::HashStream(std::istream& input) {
    std::vector<char> piece(StreamPiece);
    Sha256 hasher;
    // A short last read sets the fail state but still reports its bytes through gcount, so they
    // are hashed before the loop ends.
    while (!input.fail()) {
        input.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const auto read = static_cast<std::size_t>(input.gcount());
        hasher.Update({reinterpret_cast<const std::uint8_t*>(piece.data()), read});
    }
    return hasher.Finish();
}

} // namespace Qor::Security
