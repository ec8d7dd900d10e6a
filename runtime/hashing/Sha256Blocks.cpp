/*
 * Compresses 64-byte SHA-256 blocks into eight chaining words with plain 32-bit arithmetic, and
 * asks the processor whether the instruction-based version can run. CompressPortable passes the
 * blocks one by one to CompressBlock, which loads the message words, extends them to 64, runs the
 * rounds and adds the result to the state. Blocks must go in message order, because each starts
 * from the state the previous one left.
 */
#include "runtime/hashing/Sha256Blocks.h"

#include <bit>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace Qor::Security::Sha256Blocks {

namespace {

std::uint32_t LoadBigEndian(const std::uint8_t* p) {
    // Each byte is widened before its shift, because a plain byte would promote to signed int,
    // where 0x80 << 24 does not fit. Bytes 01 02 03 04 give 0x01020304.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

std::uint32_t SmallSigma0(std::uint32_t x) { return std::rotr(x, 7) ^ std::rotr(x, 18) ^ (x >> 3); }
std::uint32_t SmallSigma1(std::uint32_t x) { return std::rotr(x, 17) ^ std::rotr(x, 19) ^ (x >> 10); }
std::uint32_t BigSigma0(std::uint32_t x) { return std::rotr(x, 2) ^ std::rotr(x, 13) ^ std::rotr(x, 22); }
std::uint32_t BigSigma1(std::uint32_t x) { return std::rotr(x, 6) ^ std::rotr(x, 11) ^ std::rotr(x, 25); }
std::uint32_t Choose(std::uint32_t e, std::uint32_t f, std::uint32_t g) { return g ^ (e & (f ^ g)); }
std::uint32_t Majority(std::uint32_t a, std::uint32_t b, std::uint32_t c) { return (a & b) | (c & (a | b)); }

// One round. Instead of shifting the eight working words along, the caller rotates the roles
// of its variables, so a round only writes d (the new e) and h (the new a).
inline void Round(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t& d, std::uint32_t e,
                  std::uint32_t f, std::uint32_t g, std::uint32_t& h, std::uint32_t constantPlusWord) {
    const std::uint32_t t1 = h + BigSigma1(e) + Choose(e, f, g) + constantPlusWord;
    const std::uint32_t t2 = BigSigma0(a) + Majority(a, b, c);
    d += t1;
    h = t1 + t2;
}

void CompressBlock(std::uint32_t* state, const std::uint8_t* block) {
    std::uint32_t w[64];
    for (int t = 0; t < 16; ++t) {
        w[t] = LoadBigEndian(block + 4 * t);
    }
    for (int t = 16; t < 64; ++t) {
        w[t] = SmallSigma1(w[t - 2]) + w[t - 7] + SmallSigma0(w[t - 15]) + w[t - 16];
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    const auto& k = RoundConstants;
    for (int t = 0; t < 64; t += 8) {
        // Each call moves the variables one place along; after eight calls every role is back at
        // its own variable, which is why the loop steps by eight.
        Round(a, b, c, d, e, f, g, h, k[t] + w[t]);
        Round(h, a, b, c, d, e, f, g, k[t + 1] + w[t + 1]);
        Round(g, h, a, b, c, d, e, f, k[t + 2] + w[t + 2]);
        Round(f, g, h, a, b, c, d, e, k[t + 3] + w[t + 3]);
        Round(e, f, g, h, a, b, c, d, k[t + 4] + w[t + 4]);
        Round(d, e, f, g, h, a, b, c, k[t + 5] + w[t + 5]);
        Round(c, d, e, f, g, h, a, b, k[t + 6] + w[t + 6]);
        Round(b, c, d, e, f, g, h, a, k[t + 7] + w[t + 7]);
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

} // namespace

void CompressPortable(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        CompressBlock(state, blocks + 64 * i);
    }
}

bool ProcessorHasShaExtensions() {
#if defined(__x86_64__) || defined(__i386__)
    constexpr unsigned ShaBit = 1u << 29;
    constexpr unsigned Ssse3Bit = 1u << 9;
    constexpr unsigned Sse41Bit = 1u << 19;
    // Leaf 7 may only be read once the processor reports it; asking beyond the highest leaf can
    // return unrelated bits.
    if (__get_cpuid_max(0, nullptr) < 7) {
        return false;
    }
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    if ((ebx & ShaBit) == 0) {
        return false;
    }
    // This overwrites all four registers, so the SHA bit in ebx has to be tested before this call.
    __cpuid(1, eax, ebx, ecx, edx);
    return (ecx & Ssse3Bit) != 0 && (ecx & Sse41Bit) != 0;
#else
    return false;
#endif
}

} // namespace Qor::Security::Sha256Blocks
