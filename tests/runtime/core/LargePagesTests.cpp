#include "runtime/core/LargePages.h"
#include "runtime/io/File.h"

#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace Qor {
namespace {

TEST(LargePagesTests, AdvisedBuffersKeepWhatIsWrittenWhateverTheirSizeAndAlignment) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{100}, LargePages::MinimumSize + 4097, std::size_t{9} << 20}) {
        std::vector<std::uint8_t> buffer;
        buffer.reserve(size + 1);
        // An odd start: the advice covers only whole large pages inside the buffer.
        LargePages::Advise(buffer.data() + 1, size);
        buffer.resize(size + 1);
        for (std::size_t i = 0; i < buffer.size(); ++i) {
            buffer[i] = static_cast<std::uint8_t>(i * 13 + i / 4093);
        }
        for (std::size_t i = 0; i < buffer.size(); i += 4091) {
            ASSERT_EQ(buffer[i], static_cast<std::uint8_t>(i * 13 + i / 4093)) << size;
        }
    }
    LargePages::Advise(nullptr, std::size_t{8} << 20);
}

TEST(LargePagesTests, LargeFilesReadBackWholeAndExact) {
    Tests::TempFolder folder;
    const std::string file = folder / "large.bin";
    // Larger than the large-page threshold and not a multiple of any page size.
    std::vector<std::uint8_t> bytes((std::size_t{6} << 20) + 12345);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 65521);
    }
    File::WriteAllBytes(file, bytes);
    EXPECT_EQ(File::ReadAllBytes(file), bytes);
}

} // namespace
} // namespace Qor
