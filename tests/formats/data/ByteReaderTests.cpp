/*
 * Builds byte buffers, mostly with ByteWriter, and reads them back through BinaryReader, which
 * moves a position forward, and through the Bytes functions, which take an offset. Both are held
 * to the same bounds rule: numeric reads and slices must fit completely, whereas a fixed-width
 * string may be cut short by the end of the data.
 */
#include "runtime/io/BinaryReader.h"

#include "tools/authoring/io/ByteWriter.h"

#include <gtest/gtest.h>

namespace Qor::Formats {
namespace {

constexpr const char* kOutOfRange = "Specified argument was out of the range of valid values.";

// FAIL leaves the function with a plain return, which works only in a function returning void. An
// exception of another type is not caught here and is left to GoogleTest to report.
template <typename F>
void ExpectOutOfRange(F&& read) {
    try {
        read();
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), kOutOfRange);
    }
}

TEST(ByteReaderTests, ValuesAreLittleEndian) {
    Authoring::ByteWriter w;
    w.U8(0xFE).U16(0xBEEF).I16(-2).I32(-123456).F32(1.5f).Vec3(1, 2, 3);
    auto bytes = w.Take();
    BinaryReader r(bytes);
    EXPECT_EQ(r.ReadByte(), 0xFE);
    EXPECT_EQ(r.ReadUInt16(), 0xBEEF);
    EXPECT_EQ(r.ReadInt16(), -2);
    EXPECT_EQ(r.ReadInt32(), -123456);
    EXPECT_EQ(r.ReadSingle(), 1.5f);
    EXPECT_EQ(r.ReadVector3(), Vector3(1, 2, 3));
    // The widths add up to 1 + 2 + 2 + 4 + 4 + 12 = 25. The offsets below follow from the same
    // sum: the U16 starts at 1 and the I32 at 5.
    EXPECT_EQ(r.Position(), 25);
    EXPECT_EQ(Bytes::UInt16At(bytes, 1), 0xBEEF);
    EXPECT_EQ(Bytes::Int32At(bytes, 5), -123456);
    EXPECT_EQ(Bytes::UInt32At(bytes, 5), static_cast<std::uint32_t>(-123456));
}

TEST(ByteReaderTests, EveryReadNearTheEndIsChecked) {
    std::vector<std::uint8_t> bytes(16, 7);
    ByteSpan span(bytes);
    for (int width : {1, 2, 4, 12}) {
        for (int at = -3; at <= 18; ++at) {
            // The end may touch the size but not pass it: for a width of 4, offset 12 still fits
            // and 13 does not.
            bool fits = at >= 0 && at + width <= 16;
            // The reader is created outside the checked call, so a start position outside the data
            // must be accepted and only the read may throw.
            BinaryReader r(span, at);
            auto read = [&] {
                switch (width) {
                case 1: r.ReadByte(); break;
                case 2: r.ReadUInt16(); Bytes::Int16At(span, at); break;
                case 4: r.ReadInt32(); Bytes::SingleAt(span, at); Bytes::UInt32At(span, at); break;
                default: r.ReadVector3(); break;
                }
            };
            if (fits) {
                EXPECT_NO_THROW(read()) << width << "@" << at;
            } else {
                ExpectOutOfRange(read);
            }
        }
    }
}

TEST(ByteReaderTests, FixedWidthNames) {
    Authoring::ByteWriter w;
    w.Name("ABC", 8).U8(0xE9).Text("x").Zeros(2).Text("hello");
    auto bytes = w.Take();
    BinaryReader r(bytes);
    EXPECT_EQ(r.ReadString(8), "ABC");
    // The byte 0xE9 is not ASCII and reads as a question mark, and the first zero ends the text.
    // All four bytes are consumed all the same.
    EXPECT_EQ(r.ReadString(4), "?x");
    // Only five bytes are left: the name is cut there and the position still moves on.
    EXPECT_EQ(r.ReadString(12), "hello");
    EXPECT_EQ(r.Position(), 8 + 4 + 12);
    ExpectOutOfRange([&] { r.ReadByte(); });
    // An offset equal to the size is still valid and gives an empty string; one further throws.
    EXPECT_EQ(Bytes::StringAt(bytes, static_cast<int>(bytes.size()), 4), "");
    ExpectOutOfRange([&] { Bytes::StringAt(bytes, static_cast<int>(bytes.size()) + 1, 4); });
    ExpectOutOfRange([&] { Bytes::StringAt(bytes, -1, 4); });
}

TEST(ByteReaderTests, SlicesAndAsciiText) {
    std::vector<std::uint8_t> bytes{'a', 0, 0x80, 'b'};
    EXPECT_TRUE(Bytes::Slice(bytes, 4, 0).empty());
    EXPECT_EQ(Bytes::Slice(bytes, 1, 2), (std::vector<std::uint8_t>{0, 0x80}));
    ExpectOutOfRange([&] { Bytes::Slice(bytes, 0, -1); });
    ExpectOutOfRange([&] { Bytes::Slice(bytes, 2, 3); });
    std::string text = Bytes::ToAsciiString(bytes);
    // Unlike a fixed-width name, this conversion keeps the zero byte, so the expected string needs
    // its explicit length of 4.
    EXPECT_EQ(text, std::string("a\0?b", 4));
    BinaryReader r(bytes);
    EXPECT_EQ(r.ReadBytes(3), (std::vector<std::uint8_t>{'a', 0, 0x80}));
    // Three of the four bytes are used up, so asking for two more must fail instead of returning
    // the one left.
    ExpectOutOfRange([&] { r.ReadBytes(2); });
}

} // namespace
} // namespace Qor::Formats
