/*
 * Adds resampled, gain-scaled sound frames to a stereo buffer in whole batches, through three
 * interchangeable forms of one loop. Get hands out the mono and stereo instance of a form, and
 * Best chooses the form by what the processor supports. Every loop stops when fewer than a batch
 * of output frames is left, or when the batch's last read position is not below inside. It then
 * returns the position of the first frame it did not mix, with i at that frame, so the caller can
 * carry on from there. Nothing is kept between calls except the cached processor check.
 */
#include "engine/audio/VoiceMixBatches.h"

#include <immintrin.h>

namespace Qor::Engine::Audio::VoiceMixBatches {
namespace {

// Lets one function use AVX2 instructions while the rest of the file is built for the ordinary
// target, so such a function may run only after the processor has been checked.
#define QOR_AVX2_TARGET __attribute__((target("avx2")))

// One output frame from the sound frames a and a + 1 at fraction t, in the order of operations
// every form keeps: ((B - A) * t + A) * gain, added to the buffer.
inline void AddMonoFrame(float* __restrict buffer, std::int32_t i, const float* __restrict samples, std::int32_t a,
                         float t, StereoFrame gains) {
    // Reads frame a + 1 as well, which is why a position must lie below the last frame index. With
    // samples 0.2 and 0.6, t = 0.25 and a left gain of 0.5, the value is 0.3 and 0.15 is added on
    // the left.
    const float first = samples[a];
    const float value = (samples[a + 1] - first) * t + first;
    buffer[2 * i] += value * gains.Left;
    buffer[2 * i + 1] += value * gains.Right;
}

inline void AddStereoFrame(float* __restrict buffer, std::int32_t i, const float* __restrict samples, std::int32_t a,
                           float t, StereoFrame gains) {
    // Sound frame a sits at 2a and 2a + 1 and its successor at 2a + 2 and 2a + 3; for a = 3 that
    // is 6, 7 and 8, 9.
    const float left = samples[2 * a];
    const float right = samples[2 * a + 1];
    buffer[2 * i] += ((samples[2 * a + 2] - left) * t + left) * gains.Left;
    buffer[2 * i + 1] += ((samples[2 * a + 3] - right) * t + right) * gains.Right;
}

// The plain form: positions advance one addition per frame, then are split into index and
// fraction and mixed in separate passes.
template <bool Stereo>
double PlainBatches(float* __restrict buffer, std::int32_t& i, std::int32_t frames, const float* __restrict samples,
                    double position, double step, double inside, StereoFrame gains) {
    constexpr std::int32_t Batch = 16;
    double positions[Batch];
    std::int32_t indices[Batch];
    float fractions[Batch];
    for (; i + Batch <= frames; i += Batch) {
        double next = position;
        for (std::int32_t k = 0; k < Batch; ++k) {
            positions[k] = next;
            next += step;
        }
        // Positions rise with a step that is not negative, so testing the last one covers the
        // batch. From position 10 with step 1.5 the last is 32.5: inside = 33 lets the batch run,
        // while inside = 32 ends the loop with position still 10.
        if (!(positions[Batch - 1] < inside)) {
            break;
        }
        for (std::int32_t k = 0; k < Batch; ++k) {
            // The cast drops the fraction, which equals rounding down only because positions are
            // not negative: 11.5 gives index 11 and fraction 0.5.
            indices[k] = static_cast<std::int32_t>(positions[k]);
            fractions[k] = static_cast<float>(positions[k] - static_cast<double>(indices[k]));
        }
        for (std::int32_t k = 0; k < Batch; ++k) {
            if constexpr (Stereo) {
                AddStereoFrame(buffer, i + k, samples, indices[k], fractions[k], gains);
            } else {
                AddMonoFrame(buffer, i + k, samples, indices[k], fractions[k], gains);
            }
        }
        // Taken over only once the batch is mixed, so a break above returns the start of the
        // unmixed batch.
        position = next;
    }
    return position;
}

// SSE2: four frames at a time. Positions are start + k * step (k * step is exact, since the step
// is a float widened to double), so no chain of additions runs through the frames.
template <bool Stereo>
double Sse2Batches(float* __restrict buffer, std::int32_t& i, std::int32_t frames, const float* __restrict samples,
                   double position, double step, double inside, StereoFrame gains) {
    constexpr std::int32_t Batch = 4;
    // The set intrinsics list the highest lane first, so frame 0 gets offset 0 and frame 1 gets
    // step.
    const __m128d offsets01 = _mm_set_pd(step, 0.0);
    const __m128d offsets23 = _mm_set_pd(3.0 * step, 2.0 * step);
    const double batchStep = Batch * step;
    alignas(16) std::int32_t indices[Batch];
    for (; i + Batch <= frames; i += Batch) {
        // Position 10 with step 1.5 tests 14.5, the fourth frame's position; the next batch then
        // starts at 16.
        if (!(position + 3.0 * step < inside)) {
            break;
        }
        const __m128d start = _mm_set1_pd(position);
        const __m128d p01 = _mm_add_pd(start, offsets01);
        const __m128d p23 = _mm_add_pd(start, offsets23);
        // Each conversion leaves its two indices in the low half of the register, which is what
        // lets the unpack below join them in frame order.
        const __m128i a01 = _mm_cvttpd_epi32(p01);
        const __m128i a23 = _mm_cvttpd_epi32(p23);
        // The index is subtracted in double before narrowing to float. Narrowing first would lose
        // the fraction far into a long sound: at 10000000.25 a float can hold only whole numbers.
        const __m128 t01 = _mm_cvtpd_ps(_mm_sub_pd(p01, _mm_cvtepi32_pd(a01)));
        const __m128 t23 = _mm_cvtpd_ps(_mm_sub_pd(p23, _mm_cvtepi32_pd(a23)));
        _mm_store_si128(reinterpret_cast<__m128i*>(indices), _mm_unpacklo_epi64(a01, a23));
        float* const out = buffer + 2 * i;
        if constexpr (Stereo) {
            // Each frame's load holds left and right of frame a, then of frame a + 1.
            const __m128 q0 = _mm_loadu_ps(samples + 2 * indices[0]);
            const __m128 q1 = _mm_loadu_ps(samples + 2 * indices[1]);
            const __m128 q2 = _mm_loadu_ps(samples + 2 * indices[2]);
            const __m128 q3 = _mm_loadu_ps(samples + 2 * indices[3]);
            // Gathers frame a of two output frames in one register and frame a + 1 in the other.
            // movehl puts its second operand's half lowest, hence the swapped q1, q0.
            const __m128 first01 = _mm_movelh_ps(q0, q1);
            const __m128 second01 = _mm_movehl_ps(q1, q0);
            const __m128 first23 = _mm_movelh_ps(q2, q3);
            const __m128 second23 = _mm_movehl_ps(q3, q2);
            const __m128 gainPairs = _mm_set_ps(gains.Right, gains.Left, gains.Right, gains.Left);
            // Doubles each fraction, since the left and right samples of a frame share it.
            const __m128 t0011 = _mm_unpacklo_ps(t01, t01);
            const __m128 t2233 = _mm_unpacklo_ps(t23, t23);
            const __m128 v01 = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(second01, first01), t0011), first01), gainPairs);
            const __m128 v23 = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(second23, first23), t2233), first23), gainPairs);
            _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), v01));
            _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), v23));
        } else {
            const __m128 first = _mm_set_ps(samples[indices[3]], samples[indices[2]], samples[indices[1]], samples[indices[0]]);
            const __m128 second =
                _mm_set_ps(samples[indices[3] + 1], samples[indices[2] + 1], samples[indices[1] + 1], samples[indices[0] + 1]);
            const __m128 t = _mm_movelh_ps(t01, t23);
            const __m128 value = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(second, first), t), first);
            const __m128 left = _mm_mul_ps(value, _mm_set1_ps(gains.Left));
            const __m128 right = _mm_mul_ps(value, _mm_set1_ps(gains.Right));
            // Interleaves the sides into left, right order: the low unpack yields output frames 0
            // and 1, the high one frames 2 and 3.
            _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_unpacklo_ps(left, right)));
            _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), _mm_unpackhi_ps(left, right)));
        }
        position += batchStep;
    }
    return position;
}

// AVX2: eight frames at a time, positions as in the SSE2 form. The samples of each frame are
// read with one load of the two neighbouring sound frames and sorted with shuffles, which is
// cheaper than gathering them.
template <bool Stereo>
QOR_AVX2_TARGET double Avx2Batches(float* __restrict buffer, std::int32_t& i, std::int32_t frames,
                                   const float* __restrict samples, double position, double step, double inside,
                                   StereoFrame gains) {
    constexpr std::int32_t Batch = 8;
    const __m256d offsets0 = _mm256_set_pd(3.0 * step, 2.0 * step, step, 0.0);
    const __m256d offsets1 = _mm256_set_pd(7.0 * step, 6.0 * step, 5.0 * step, 4.0 * step);
    const double batchStep = Batch * step;
    const __m256 leftGains = _mm256_set1_ps(gains.Left);
    const __m256 rightGains = _mm256_set1_ps(gains.Right);
    alignas(32) std::int32_t a[Batch];
    for (; i + Batch <= frames; i += Batch) {
        // Tests the eighth frame, the furthest read of the batch.
        if (!(position + 7.0 * step < inside)) {
            break;
        }
        const __m256d start = _mm256_set1_pd(position);
        const __m256d p0 = _mm256_add_pd(start, offsets0);
        const __m256d p1 = _mm256_add_pd(start, offsets1);
        const __m128i a0 = _mm256_cvttpd_epi32(p0);
        const __m128i a1 = _mm256_cvttpd_epi32(p1);
        const __m128 t0 = _mm256_cvtpd_ps(_mm256_sub_pd(p0, _mm256_cvtepi32_pd(a0)));
        const __m128 t1 = _mm256_cvtpd_ps(_mm256_sub_pd(p1, _mm256_cvtepi32_pd(a1)));
        // The aligned store relies on the alignas(32) of the array; a1 is passed first because it
        // is the upper half.
        _mm256_store_si256(reinterpret_cast<__m256i*>(a), _mm256_set_m128i(a1, a0));
        const __m256 t = _mm256_set_m128(t1, t0);
        float* const out = buffer + 2 * i;
        if constexpr (Stereo) {
            // One load per frame: left and right of sound frame a, then of frame a + 1. Frames k and
            // k + 2 share a register so that the shuffles leave the output frames in order.
            const __m256 gainPairs = _mm256_unpacklo_ps(leftGains, rightGains);
            // Lane numbers for doubling the fractions: spread0 gives t0 t0 t1 t1 t2 t2 t3 t3, and
            // spread1 does the same for frames 4 to 7.
            const __m256i spread0 = _mm256_set_epi32(3, 3, 2, 2, 1, 1, 0, 0);
            const __m256i spread1 = _mm256_set_epi32(7, 7, 6, 6, 5, 5, 4, 4);
            for (std::int32_t half = 0; half < 2; ++half) {
                const std::int32_t* const h = a + 4 * half;
                const __m256 even = _mm256_loadu2_m128(samples + 2 * h[2], samples + 2 * h[0]);
                const __m256 odd = _mm256_loadu2_m128(samples + 2 * h[3], samples + 2 * h[1]);
                // Shuffles work within each 128-bit half. 0x44 takes the lower pair of both
                // inputs, frame a, giving output frames 0, 1 in one half and 2, 3 in the other;
                // 0xEE takes the upper pairs, frame a + 1.
                const __m256 first = _mm256_shuffle_ps(even, odd, 0x44);
                const __m256 second = _mm256_shuffle_ps(even, odd, 0xEE);
                const __m256 tPairs = _mm256_permutevar8x32_ps(t, half == 0 ? spread0 : spread1);
                const __m256 value = _mm256_mul_ps(
                    _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(second, first), tPairs), first), gainPairs);
                _mm256_storeu_ps(out + 8 * half, _mm256_add_ps(_mm256_loadu_ps(out + 8 * half), value));
            }
        } else {
            // One 8-byte load per frame: the samples of sound frames a and a + 1.
            const auto pair = [&](std::int32_t k) {
                return _mm_castsi128_ps(_mm_loadu_si64(samples + a[k]));
            };
            const auto pairs = [&](std::int32_t k) {
                return _mm_loadh_pi(pair(k), reinterpret_cast<const __m64*>(samples + a[k + 1]));
            };
            const __m256 low = _mm256_set_m128(pairs(4), pairs(0));  // frames 0, 1 | 4, 5
            const __m256 high = _mm256_set_m128(pairs(6), pairs(2)); // frames 2, 3 | 6, 7
            // 0x88 picks elements 0 and 2 of each input, the samples at a, and 0xDD elements 1 and
            // 3, those at a + 1; both come out in frame order 0 to 7.
            const __m256 first = _mm256_shuffle_ps(low, high, 0x88);
            const __m256 second = _mm256_shuffle_ps(low, high, 0xDD);
            const __m256 value = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(second, first), t), first);
            const __m256 left = _mm256_mul_ps(value, leftGains);
            const __m256 right = _mm256_mul_ps(value, rightGains);
            const __m256 frames01 = _mm256_unpacklo_ps(left, right);
            const __m256 frames23 = _mm256_unpackhi_ps(left, right);
            // The unpacks also stay within halves, leaving frames 0, 1 beside 4, 5 and frames 2, 3
            // beside 6, 7. 0x20 joins the two lower halves into frames 0 to 3, and 0x31 the upper
            // halves into 4 to 7.
            _mm256_storeu_ps(out, _mm256_add_ps(_mm256_loadu_ps(out), _mm256_permute2f128_ps(frames01, frames23, 0x20)));
            _mm256_storeu_ps(out + 8, _mm256_add_ps(_mm256_loadu_ps(out + 8), _mm256_permute2f128_ps(frames01, frames23, 0x31)));
        }
        position += batchStep;
    }
    return position;
}

bool ProcessorHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

} // namespace

bool IsAvailable(Form form) {
    // Probed on the first call and kept; initialisation of a local static is thread-safe.
    static const bool avx2 = ProcessorHasAvx2();
    return form != Form::Avx2 || avx2;
}

Form Best() {
    return IsAvailable(Form::Avx2) ? Form::Avx2 : Form::Sse2;
}

// Does not check the processor itself: running the AVX2 functions without support would raise an
// illegal instruction. A value outside the enumeration gets the plain form.
Functions Get(Form form) {
    switch (form) {
    case Form::Avx2:
        return {Avx2Batches<false>, Avx2Batches<true>};
    case Form::Sse2:
        return {Sse2Batches<false>, Sse2Batches<true>};
    case Form::Plain:
    default:
        return {PlainBatches<false>, PlainBatches<true>};
    }
}

} // namespace Qor::Engine::Audio::VoiceMixBatches
