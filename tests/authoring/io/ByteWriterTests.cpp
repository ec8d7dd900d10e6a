/*
 * Writes fields with ByteWriter and reads them back with BinaryReader, checking the values, the
 * total size and that the reader ends exactly at the last byte. The cases cover integers, floats,
 * fixed-width names, alignment, big-endian values and patches to bytes already written. A separate
 * test checks that a patch reaching past the end throws.
 */
#include "tools/authoring/io/ByteWriter.h"

#include "runtime/io/BinaryReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace Qor::Authoring {
namespace {

// Write and ExpectRead must handle the same fields in the same order, and Size is their total in
// bytes, padding included.
struct FieldCase {
    const char* Name;
    std::function<void(ByteWriter&)> Write;
    std::function<void(Formats::BinaryReader&)> ExpectRead; // reads the fields back and checks them
    std::size_t Size;
};

class ByteWriterRoundTrip : public testing::TestWithParam<FieldCase> {};

TEST_P(ByteWriterRoundTrip, ReadsBackTheFields) {
    const FieldCase& c = GetParam();
    ByteWriter w;
    c.Write(w);
    ASSERT_EQ(w.Size(), c.Size);
    Formats::BinaryReader reader(w.Data());
    c.ExpectRead(reader);
    // Fails when ExpectRead leaves a field out, which the value checks alone would not show.
    EXPECT_EQ(reader.Position(), static_cast<std::int32_t>(c.Size)) << "every byte written is read";
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ByteWriterRoundTrip,
    testing::Values(
        FieldCase{"Integers",
                  [](ByteWriter& w) {
                      // Values with the top bit set show wrong sign handling, and 0xBEEF and
                      // 0xDEADBEEF also show a wrong byte order. The sizes add up to 1 + 2 + 2 + 4
                      // + 4 = 13.
                      w.U8(0xFE).U16(0xBEEF).I16(-2).U32(0xDEADBEEF).I32(std::numeric_limits<std::int32_t>::min());
                  },
                  [](Formats::BinaryReader& r) {
                      EXPECT_EQ(r.ReadByte(), 0xFE);
                      EXPECT_EQ(r.ReadUInt16(), 0xBEEF);
                      EXPECT_EQ(r.ReadInt16(), -2);
                      EXPECT_EQ(r.ReadUInt32(), 0xDEADBEEFu);
                      EXPECT_EQ(r.ReadInt32(), std::numeric_limits<std::int32_t>::min());
                  },
                  13},
        FieldCase{"Floats",
                  [](ByteWriter& w) { w.F32(-0.0f).F32(1e-38f).Vec3(1.5f, -2.25f, 1e9f); },
                  [](Formats::BinaryReader& r) {
                      float zero = r.ReadSingle();
                      EXPECT_EQ(zero, 0.0f);
                      // Needed because -0.0f == 0.0f holds, so the comparison above cannot see a
                      // lost sign.
                      EXPECT_TRUE(std::signbit(zero));
                      EXPECT_EQ(r.ReadSingle(), 1e-38f);
                      EXPECT_EQ(r.ReadVector3(), Vector3(1.5f, -2.25f, 1e9f));
                  },
                  20},
        FieldCase{"Names",
                  [](ByteWriter& w) { w.Name("WALL", 8).Name("TWELVE_CHARS", 12).Name("CUT_HERE_AT_8", 8).Name("", 4); },
                  [](Formats::BinaryReader& r) {
                      EXPECT_EQ(r.ReadString(8), "WALL");
                      // This name fills its 12 bytes completely, leaving no room for a terminator;
                      // the next is cut to its 8-byte field.
                      EXPECT_EQ(r.ReadString(12), "TWELVE_CHARS");
                      EXPECT_EQ(r.ReadString(8), "CUT_HERE");
                      EXPECT_EQ(r.ReadString(4), "");
                  },
                  32},
        FieldCase{"TextAndAlignment",
                  [](ByteWriter& w) { w.Text("RIFF").U8(1).Align(4).Zeros(3).Align(4).Align(0).Align(1); },
                  [](Formats::BinaryReader& r) {
                      EXPECT_EQ(r.ReadString(4), "RIFF");
                      EXPECT_EQ(r.ReadByte(), 1);
                      // Three bytes of padding from 5 to 8, three zeros up to 11 and one more byte
                      // of padding to 12. Align(0) and Align(1) must add nothing.
                      EXPECT_EQ(r.ReadBytes(7), ByteWriter::Bytes(7, 0));
                  },
                  12},
        FieldCase{"BigEndian",
                  [](ByteWriter& w) { w.U16BE(0x0102).U32BE(0x03040506); },
                  [](Formats::BinaryReader& r) {
                      EXPECT_EQ(r.ReadBytes(6), (ByteWriter::Bytes{1, 2, 3, 4, 5, 6}));
                  },
                  6},
        FieldCase{"Patches",
                  [](ByteWriter& w) {
                      // The reserved slot takes bytes 0 to 3, which puts the 16-bit field at
                      // offset 4 and the single byte at 6, the offsets patched below.
                      std::size_t slot = w.Reserve32();
                      w.U16(0).U8(0);
                      w.Patch32(slot, -7);
                      w.PatchU16(4, 0x1234);
                      w.PatchU8(6, 9);
                  },
                  [](Formats::BinaryReader& r) {
                      EXPECT_EQ(r.ReadInt32(), -7);
                      EXPECT_EQ(r.ReadUInt16(), 0x1234);
                      EXPECT_EQ(r.ReadByte(), 9);
                  },
                  7}),
    [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.Name); });

// With 3 bytes written, the first two patches start inside the data but need byte 3, and the last
// starts right at the end. A check of the start offset alone would let the first two through.
TEST(ByteWriterTests, PatchesPastTheEndAreRefused) {
    ByteWriter w;
    w.U16(0).U8(0);
    EXPECT_THROW(w.Patch32(0, 1), std::out_of_range);
    EXPECT_THROW(w.PatchU16(2, 1), std::out_of_range);
    EXPECT_THROW(w.PatchU8(3, 1), std::out_of_range);
}

} // namespace
} // namespace Qor::Authoring
