// Reversal of the five PNG row filters, in place. Rows of 3 and 4 bytes per pixel take the
// SSE2 paths (one pixel per step for the serial filters); everything else and every row tail
// goes through the plain byte loops, which define the results.

#include "runtime/imaging/Png.h"

#include "runtime/core/Exceptions.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Qor::Formats::Png {
namespace {

constexpr const char* kRowFilterMessage = "PNG row filter {}";

enum Filter : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

// The estimate is left + up - upperLeft, and pa, pb and pc are its distances from left, up and
// upperLeft. Ties go to left, then to up, and PaethPixels has to keep the same order. For left 10,
// up 20 and upperLeft 12 the distances are 8, 2 and 6, so up wins.
std::uint8_t PaethPredictor(int left, int up, int upperLeft) {
    int pa = std::abs(up - upperLeft);
    int pb = std::abs(left - upperLeft);
    int pc = std::abs(left + up - 2 * upperLeft);
    if (pa <= pb && pa <= pc) {
        return static_cast<std::uint8_t>(left);
    }
    return static_cast<std::uint8_t>(pb <= pc ? up : upperLeft);
}

// The plain loops take the index of the first byte still to do, so that the SIMD paths can
// hand them the tail of a row. left and upper left are 0 for the first bpp bytes of a row.
void SubFrom(std::uint8_t* row, std::size_t start, std::size_t n, std::size_t bpp) {
    // The first pixel has a left of 0 and stays as it is; starting at bpp also keeps i - bpp from
    // wrapping.
    for (std::size_t i = std::max(start, bpp); i < n; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
    }
}

void UpRow(std::uint8_t* row, const std::uint8_t* prev, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + prev[i]);
    }
}

void AverageFrom(std::uint8_t* row, const std::uint8_t* prev, std::size_t start, std::size_t n, std::size_t bpp) {
    for (std::size_t i = start; i < n; ++i) {
        // The sum needs more than 8 bits: 255 and 254 give 509 and a mean of 254, where byte
        // arithmetic would lose the carry.
        unsigned left = i >= bpp ? row[i - bpp] : 0;
        row[i] = static_cast<std::uint8_t>(row[i] + ((left + prev[i]) >> 1));
    }
}

void PaethFrom(std::uint8_t* row, const std::uint8_t* prev, std::size_t start, std::size_t n, std::size_t bpp) {
    for (std::size_t i = start; i < n; ++i) {
        int left = i >= bpp ? row[i - bpp] : 0;
        int upperLeft = i >= bpp ? prev[i - bpp] : 0;
        row[i] = static_cast<std::uint8_t>(row[i] + PaethPredictor(left, prev[i], upperLeft));
    }
}

#if defined(__SSE2__)

// Copies exactly B bytes, so a 3-byte pixel at the end of a row is not read past; the remaining
// lanes are zero.
template <std::size_t B>
__m128i LoadPixel(const std::uint8_t* p) {
    std::uint32_t v = 0;
    std::memcpy(&v, p, B);
    return _mm_cvtsi32_si128(static_cast<int>(v));
}

// Writing only B bytes leaves the next pixel's still filtered bytes untouched.
template <std::size_t B>
void StorePixel(std::uint8_t* p, __m128i v) {
    std::uint32_t x = static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
    std::memcpy(p, &x, B);
}

__m128i Select(__m128i mask, __m128i whenSet, __m128i otherwise) {
    return _mm_or_si128(_mm_and_si128(mask, whenSet), _mm_andnot_si128(mask, otherwise));
}

// SSE2 has no 16-bit absolute value, so the larger of v and -v is taken.
__m128i Abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

// Sub with 4 bytes per pixel: a prefix sum over the four pixels of each 16-byte block.
void Sub4(std::uint8_t* row, std::size_t n) {
    __m128i left = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        // Two shifted additions build running sums: pixel differences 1, 2, 3, 4 become 1, 3, 5, 7
        // and then 1, 3, 6, 10. Adding left then carries in the last pixel of the previous block.
        x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
        x = _mm_add_epi8(x, left);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), x);
        left = _mm_shuffle_epi32(x, 0xFF);
    }
    // The tail goes on from the finished pixel just before i; a row shorter than 16 bytes is done
    // entirely here.
    SubFrom(row, i, n, 4);
}

template <std::size_t B>
void SubPixels(std::uint8_t* row, std::size_t n) {
    __m128i left = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + B <= n; i += B) {
        left = _mm_add_epi8(LoadPixel<B>(row + i), left);
        StorePixel<B>(row + i, left);
    }
    SubFrom(row, i, n, B);
}

template <std::size_t B>
void AveragePixels(std::uint8_t* row, const std::uint8_t* prev, std::size_t n) {
    // With left 5 and up 2, avg_epu8 gives 4, the low bit of 5 xor 2 is 1, and the result 3 equals
    // the shifted sum in AverageFrom.
    const __m128i ones = _mm_set1_epi8(1);
    __m128i left = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + B <= n; i += B) {
        __m128i up = LoadPixel<B>(prev + i);
        // avg_epu8 rounds up; take the carry bit back off for the floor of the mean.
        __m128i mean = _mm_sub_epi8(_mm_avg_epu8(left, up), _mm_and_si128(_mm_xor_si128(left, up), ones));
        left = _mm_add_epi8(LoadPixel<B>(row + i), mean);
        StorePixel<B>(row + i, left);
    }
    AverageFrom(row, prev, i, n, B);
}

template <std::size_t B>
void PaethPixels(std::uint8_t* row, const std::uint8_t* prev, std::size_t n) {
    const __m128i zero = _mm_setzero_si128();
    __m128i left = zero;
    __m128i upperLeft = zero;
    std::size_t i = 0;
    for (; i + B <= n; i += B) {
        // Widened to 16 bits because the differences can be negative and their sum can reach 510
        // in size.
        __m128i up = _mm_unpacklo_epi8(LoadPixel<B>(prev + i), zero);
        __m128i toLeft = _mm_sub_epi16(up, upperLeft);
        __m128i toUp = _mm_sub_epi16(left, upperLeft);
        __m128i pc = Abs16(_mm_add_epi16(toLeft, toUp));
        __m128i pa = Abs16(toLeft);
        __m128i pb = Abs16(toUp);
        __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
        // Testing pa before pb against the minimum repeats the tie order of PaethPredictor.
        __m128i nearest = Select(_mm_cmpeq_epi16(pa, smallest), left,
                                 Select(_mm_cmpeq_epi16(pb, smallest), up, upperLeft));
        __m128i x = _mm_add_epi8(LoadPixel<B>(row + i), _mm_packus_epi16(nearest, nearest));
        StorePixel<B>(row + i, x);
        // The next pixel is predicted from the reconstructed bytes, not from the filtered ones
        // that were loaded.
        left = _mm_unpacklo_epi8(x, zero);
        upperLeft = up;
    }
    PaethFrom(row, prev, i, n, B);
}

// True means the row is finished. False leaves it untouched for the plain code in UnfilterRow,
// which thus handles None, Up, other pixel sizes and the rejection of unknown filter bytes.
bool UnfilterFast(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prev, std::size_t n, std::size_t bpp) {
    if (bpp == 4) {
        switch (filter) {
        case Sub: Sub4(row, n); return true;
        case Average: AveragePixels<4>(row, prev, n); return true;
        case Paeth: PaethPixels<4>(row, prev, n); return true;
        default: return false;
        }
    }
    if (bpp == 3) {
        switch (filter) {
        case Sub: SubPixels<3>(row, n); return true;
        case Average: AveragePixels<3>(row, prev, n); return true;
        case Paeth: PaethPixels<3>(row, prev, n); return true;
        default: return false;
        }
    }
    return false;
}

#else

bool UnfilterFast(std::uint8_t, std::uint8_t*, const std::uint8_t*, std::size_t, std::size_t) { return false; }

#endif

void UnfilterRow(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prev, std::size_t n, std::size_t bpp) {
    if (UnfilterFast(filter, row, prev, n, bpp)) {
        return;
    }
    switch (filter) {
    case None: return;
    case Sub: SubFrom(row, 0, n, bpp); return;
    case Up: UpRow(row, prev, n); return;
    case Average: AverageFrom(row, prev, 0, n, bpp); return;
    case Paeth: PaethFrom(row, prev, 0, n, bpp); return;
    default: throw InvalidDataException(fmt::format(kRowFilterMessage, filter));
    }
}

} // namespace

void Unfilter(std::span<std::uint8_t> data, std::int32_t rowBytes, std::int32_t bytesPerPixel, std::int32_t rows) {
    // The sign tests come first, because the casts to unsigned would turn a negative value into a
    // huge one.
    if (rowBytes < 0 || bytesPerPixel < 1 || rows < 0 ||
        data.size() < static_cast<std::uint64_t>(rows) * (static_cast<std::uint64_t>(rowBytes) + 1)) {
        ThrowOutOfRange();
    }
    std::size_t n = static_cast<std::size_t>(rowBytes);
    std::size_t bpp = static_cast<std::size_t>(bytesPerPixel);
    // Serves as the row above the first one, which the filters take as all zeros.
    ByteVector zeros(n);
    const std::uint8_t* prev = zeros.data();
    for (std::size_t y = 0; y < static_cast<std::size_t>(rows); ++y) {
        std::uint8_t* line = data.data() + y * (n + 1);
        UnfilterRow(line[0], line + 1, prev, n, bpp);
        // Up, Average and Paeth read the reconstructed row above, so rows must be handled from the
        // top down. For n = 8 the stride is 9, and row 2 has its filter byte at offset 18.
        prev = line + 1;
    }
}

} // namespace Qor::Formats::Png
