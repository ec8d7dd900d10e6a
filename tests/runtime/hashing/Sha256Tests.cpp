/*
 * Runs the same SHA-256 checks against the portable block function and the one using the
 * processor's SHA extensions. Messages are generated in memory and their digests compared, as
 * lowercase hex, with fixed values from independent tools. The fixture supplies a hasher for the
 * block function under test and skips when the processor lacks it. Further tests cover the default
 * choice and hashing from a stream.
 */
#include "runtime/hashing/Sha256.h"

#include "runtime/core/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace Qor::Security {

// Readable parameter names in the test listing.
void PrintTo(Sha256::Compression compression, std::ostream* out) {
    *out << (compression == Sha256::Compression::Portable ? "Portable" : "ShaExtensions");
}

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the high half of each byte first and keeps leading zeros, so 0x0A becomes "0a" and a
// 32-byte digest always gives 64 characters.
std::string Hex(const Bytes& digest) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : digest) {
        text += Digits[b >> 4];
        text += Digits[b & 15];
    }
    return text;
}

Bytes Text(std::string_view text) {
    return {text.begin(), text.end()};
}

// Bytes (7 i + 3) mod 256: no two neighbours alike, so misplaced words change the digest.
Bytes Pattern(std::size_t length) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
        // The cast keeps the low 8 bits: index 36 gives 255, and index 37 gives 262, stored as 6.
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    return bytes;
}

// 5 MiB and 123 bytes from the linear congruential generator x = 1103515245 x + 12345
// (mod 2^32), seed 12345, the top byte of each state.
Bytes LargeMessage() {
    // The extra 123 bytes leave 59 bytes after the last full 64-byte block. That is more than 55,
    // so the padding needs one block more.
    Bytes bytes(5 * 1024 * 1024 + 123);
    std::uint32_t x = 12345;
    for (std::uint8_t& b : bytes) {
        // Unsigned 32-bit arithmetic wraps by definition, which supplies the modulo 2^32 of the
        // generator.
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
}
// Digest of LargeMessage(), from sha256sum and openssl dgst -sha256.
constexpr std::string_view LargeDigest = "8bd35ef5c4e42ef902019e2c673d29518a2feba35f597259b58e42f009cba75f";
constexpr std::string_view EmptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Digest is only a view, so it must refer to text that outlives the entry; the table uses string
// literals and constants. Message owns its bytes.
struct KnownDigest {
    std::string Name;
    Bytes Message;
    std::string_view Digest;
};

// Digests from sha256sum; the padding boundaries 55, 56, 63, 64 and 65 bytes, the FIPS 180-4
// examples and one million "a".
std::vector<KnownDigest> KnownDigests() {
    // Padding adds one marker byte and an 8-byte length. A 55-byte message fills one block exactly
    // (55 + 1 + 8 = 64), while 56 bytes need a second. The same edge returns at 119 bytes, which
    // end at 128, and at 120, which need a third block.
    return {
        {"empty", {}, EmptyDigest},
        {"1", Pattern(1), "084fed08b978af4d7d196a7446a86b58009e636b611db16211b65a9aadff29c5"},
        {"55", Pattern(55), "e7313d333c272e639f790978283f9eb392e843d0f29b7016828bb1daa4aac70b"},
        {"56", Pattern(56), "4324d65f3c103567f5589c710bc08f8523f929a9272e3af36fc968e52abc6c27"},
        {"63", Pattern(63), "81c80242132f230c3bd41b3e63bbcff16107339549214a99614ff26664625055"},
        {"64", Pattern(64), "39e3d7b6b5d075d37d053ad89b24b41bef4f3c29760c84447cab3f3be1882241"},
        {"65", Pattern(65), "aacca6ff74fdbb296d165a45cecfa04e5127bc008770fbbdd48006f2d2fae95e"},
        {"119", Pattern(119), "9ce7368e4daf32341631b492e80359dc9f594b48453cd0dd5bf0b19279cc177e"},
        {"120", Pattern(120), "7836b787757e95e58b3ca5aec90b1b004e8deba1e50e9675af9cabf1a13a04b5"},
        {"128", Pattern(128), "d2742f1f4ac6bb7ca2b239ee18402ba8b3f9f8e652d2a72973c2b9ba11c08cf6"},
        {"1000", Pattern(1000), "1e9bc38cbf860b9ec31918b065f9b52476c549a782e0e7990bed8ce3868d2371"},
        {"abc", Text("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"448 bits", Text("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"896 bits",
         Text("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu"),
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {"million a", Bytes(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
}

// Asks the kernel instead of Sha256, so the tests have an independent answer to compare with
// IsAvailable. Only the first line starting with "flags" is read. A file that cannot be opened, or
// has no such line, counts as no support.
bool CpuInfoListsShaNi() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("flags", 0) == 0) {
            // The spaces around the name prevent a match inside a longer flag, and the one
            // appended to the line lets the last flag match too.
            return (line + " ").find(" sha_ni ") != std::string::npos;
        }
    }
    return false;
}

std::string ToString(Sha256::Compression compression) {
    return compression == Sha256::Compression::Portable ? "Portable" : "ShaExtensions";
}

class Sha256CompressionTests : public testing::TestWithParam<Sha256::Compression> {
protected:
    // Skipping here keeps the test body from running, which matters because constructing a hasher
    // with an unavailable block function throws.
    void SetUp() override {
        if (GetParam() == Sha256::Compression::ShaExtensions && !CpuInfoListsShaNi()) {
            GTEST_SKIP() << "this processor has no SHA extensions (no sha_ni in /proc/cpuinfo)";
        }
    }

    Sha256 NewHasher() const { return Sha256(GetParam()); }

    // Feeds the message in pieces of the given size, the last one shorter if needed: 65 bytes in
    // pieces of 64 become 64 and 1. The piece size must not be 0, or the loop would not advance.
    // An empty message causes no Update call at all.
    std::string HashInPieces(const Bytes& message, std::size_t piece) const {
        Sha256 hasher = NewHasher();
        for (std::size_t at = 0; at < message.size(); at += piece) {
            hasher.Update(std::span(message).subspan(at, std::min(piece, message.size() - at)));
        }
        return Hex(hasher.Finish());
    }
};

TEST_P(Sha256CompressionTests, KnownMessagesGiveTheirDigests) {
    for (const KnownDigest& known : KnownDigests()) {
        SCOPED_TRACE(known.Name);
        Sha256 hasher = NewHasher();
        hasher.Update(known.Message);
        EXPECT_EQ(Hex(hasher.Finish()), known.Digest);
    }
}

TEST_P(Sha256CompressionTests, SplittingTheMessageDoesNotChangeTheDigest) {
    for (const KnownDigest& known : KnownDigests()) {
        // The million-byte message would be slow in pieces of one byte, so it is left to the
        // single pass below.
        if (known.Message.size() > 2000) {
            continue;
        }
        SCOPED_TRACE(known.Name);
        // Small pieces fill a block gradually, 63, 64 and 65 fall just around the block size, and
        // 100 mixes whole blocks with leftovers.
        for (std::size_t piece : {1, 3, 63, 64, 65, 100}) {
            EXPECT_EQ(HashInPieces(known.Message, piece), known.Digest) << "pieces of " << piece;
        }
    }
    const Bytes million(1000000, 'a');
    // 4093 is 63 blocks and 61 bytes, so successive pieces start at different positions within a
    // block.
    EXPECT_EQ(HashInPieces(million, 4093), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST_P(Sha256CompressionTests, LargeMessageGivesTheToolsDigest) {
    const Bytes message = LargeMessage();
    EXPECT_EQ(HashInPieces(message, message.size()), LargeDigest);
    // 65543 bytes are 1024 blocks and 7 bytes, so long runs of whole blocks are hashed from
    // shifting start positions.
    EXPECT_EQ(HashInPieces(message, 65536 + 7), LargeDigest);
}

TEST_P(Sha256CompressionTests, FinishResetsTheHasher) {
    Sha256 hasher = NewHasher();
    hasher.Update(Text("abc"));
    EXPECT_EQ(Hex(hasher.Finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // No Update comes between the two calls, so the empty digest proves that nothing of "abc"
    // remains. The 65-byte message then shows that the hasher can be reused.
    EXPECT_EQ(Hex(hasher.Finish()), EmptyDigest);
    hasher.Update(Pattern(65));
    EXPECT_EQ(Hex(hasher.Finish()), "aacca6ff74fdbb296d165a45cecfa04e5127bc008770fbbdd48006f2d2fae95e");
}

TEST_P(Sha256CompressionTests, AgreesWithThePortableCompressionOnEveryLengthUpTo300) {
    const Bytes message = LargeMessage();
    for (std::size_t length = 0; length <= 300; ++length) {
        // The start moves by 11 bytes per length, which varies both content and memory alignment.
        // The furthest byte used is below 300 * 11 + 300 = 3600, well inside the message.
        const auto part = std::span(message).subspan(length * 11, length);
        Sha256 mine = NewHasher();
        Sha256 portable(Sha256::Compression::Portable);
        mine.Update(part);
        portable.Update(part);
        ASSERT_EQ(mine.Finish(), portable.Finish()) << "length " << length;
    }
}

// The last argument turns each parameter into a readable suffix for the test name; such names may
// contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothBlockFunctions, Sha256CompressionTests,
                         testing::Values(Sha256::Compression::Portable, Sha256::Compression::ShaExtensions),
                         [](const auto& info) { return ToString(info.param); });

TEST(Sha256Tests, TheSharedChoiceFollowsTheProcessor) {
    const bool hasShaNi = CpuInfoListsShaNi();
    EXPECT_EQ(Sha256::IsAvailable(Sha256::Compression::ShaExtensions), hasShaNi);
    EXPECT_TRUE(Sha256::IsAvailable(Sha256::Compression::Portable));
    EXPECT_EQ(Sha256::DefaultCompression(),
              hasShaNi ? Sha256::Compression::ShaExtensions : Sha256::Compression::Portable);
    if (!hasShaNi) {
        // Asking explicitly for an unavailable block function is an error; it does not quietly
        // fall back to the portable one.
        EXPECT_THROW(Sha256(Sha256::Compression::ShaExtensions), ArgumentException);
    }
}

TEST(Sha256Tests, HashStreamReadsTheWholeFileInPieces) {
    const Bytes message = LargeMessage();
    std::string path = (std::filesystem::temp_directory_path() / "qor-sha256-XXXXXX").string();
    // mkstemp replaces the six X characters in place, so the path must be a writable string and
    // holds the real file name only after this call.
    const int fd = mkstemp(path.data());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, message.data(), message.size()), static_cast<ssize_t>(message.size()));
    close(fd);
    std::ifstream file(path, std::ios::binary);
    const Bytes digest = Sha256::HashStream(file);
    file.close();
    std::filesystem::remove(path);
    EXPECT_EQ(Hex(digest), LargeDigest);
}

TEST(Sha256Tests, HashStreamOfAnEmptyOrFailedStreamIsTheEmptyDigest) {
    std::istringstream empty;
    EXPECT_EQ(Hex(Sha256::HashStream(empty)), EmptyDigest);

    std::istringstream failed("abc");
    // The stream holds "abc" but is already in a failed state, so nothing can be read from it.
    // HashStream reports no error here; a caller that must tell a failed stream from an empty one
    // has to check the stream itself.
    failed.setstate(std::ios::failbit);
    EXPECT_EQ(Hex(Sha256::HashStream(failed)), EmptyDigest);

    std::istringstream text("abc");
    EXPECT_EQ(Hex(Sha256::HashStream(text)), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

} // namespace
} // namespace Qor::Security
