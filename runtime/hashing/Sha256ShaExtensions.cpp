// SHA-256 block compression with the x86 SHA extensions. Only these functions are compiled for
// the SHA, SSSE3 and SSE4.1 instructions, so the rest of the build runs on any x86-64 processor;
// the hasher calls them only after the CPUID check.

#include "runtime/hashing/Sha256Blocks.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#define QOR_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

namespace Qor::Security::Sha256Blocks {

namespace {

// Four rounds with message words w[4 group .. 4 group + 3]: two on each half of the round pair.
// abef and cdgh hold the working words in the order the round instruction wants.
QOR_SHA_TARGET inline void FourRounds(__m128i& abef, __m128i& cdgh, __m128i words, int group) {
    const __m128i constants = _mm_load_si128(reinterpret_cast<const __m128i*>(RoundConstants.data() + 4 * group));
    const __m128i sums = _mm_add_epi32(words, constants);
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, sums);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(sums, 0x0E));
}

// The next four schedule words from the sixteen before them (w0 oldest, w3 newest).
QOR_SHA_TARGET inline __m128i NextWords(__m128i w0, __m128i w1, __m128i w2, __m128i w3) {
    const __m128i partial = _mm_add_epi32(_mm_sha256msg1_epu32(w0, w1), _mm_alignr_epi8(w3, w2, 4));
    return _mm_sha256msg2_epu32(partial, w3);
}

} // namespace

QOR_SHA_TARGET void CompressShaExtensions(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count) {
    // Big-endian words within each 16-byte load.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);

    // From the state order a b c d / e f g h to the instruction's f e b a / h g d c.
    const __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    const __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

    for (std::size_t block = 0; block < count; ++block) {
        const std::uint8_t* data = blocks + 64 * block;
        const __m128i abefStart = abef;
        const __m128i cdghStart = cdgh;
        __m128i w[4];
#pragma GCC unroll 4
        for (int group = 0; group < 4; ++group) {
            w[group] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * group)), byteSwap);
            FourRounds(abef, cdgh, w[group], group);
        }
#pragma GCC unroll 12
        for (int group = 4; group < 16; ++group) {
            __m128i& oldest = w[group % 4];
            oldest = NextWords(oldest, w[(group + 1) % 4], w[(group + 2) % 4], w[(group + 3) % 4]);
            FourRounds(abef, cdgh, oldest, group);
        }
        abef = _mm_add_epi32(abef, abefStart);
        cdgh = _mm_add_epi32(cdgh, cdghStart);
    }

    // Back to a b c d / e f g h.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

} // namespace Qor::Security::Sha256Blocks

#else

#include <cstdlib>

namespace Qor::Security::Sha256Blocks {

// Never chosen: ProcessorHasShaExtensions() is false on processors without these instructions.
void CompressShaExtensions(std::uint32_t*, const std::uint8_t*, std::size_t) {
    std::abort();
}

} // namespace Qor::Security::Sha256Blocks

#endif
