/*
 * Writes a DTI level description front to back, reserving the section offsets in the header and
 * patching each when its section begins. The arena list works the same way one level down: its
 * entries reserve slots for spot lists that are written after the whole list. The two small
 * helpers produce the 12 trailing bytes that a spot record takes as they are.
 */
#include "tools/authoring/levels/DtiWriter.h"

namespace Qor::Authoring {
namespace {

// Offsets count from file position 4. The description starts at byte 40, after 20 bytes and five
// slots, so 36 is stored.
void PatchOffset(ByteWriter& w, std::size_t slot, std::size_t position) {
    w.Patch32(slot, static_cast<std::int32_t>(position - 4));
}

} // namespace

ByteWriter::Bytes BuildDti(const DtiFile& file) {
    ByteWriter w;
    w.Zeros(20);
    const std::size_t description = w.Reserve32();
    // Stored exactly as given, without the subtraction of 4 that the other offsets get.
    w.U32(file.UnusedSectionOffset);
    const std::size_t arenaList = w.Reserve32();
    const std::size_t palette = w.Reserve32();
    const std::size_t sky = w.Reserve32();

    PatchOffset(w, description, w.Size());
    w.I32(file.StartArena).Vec3(file.StartPosition[0], file.StartPosition[1], file.StartPosition[2]).F32(file.StartYaw);
    w.I32(file.TopColour).I32(file.BottomColour).I32(file.HorizonRow).I32(file.PanoramaOffset);
    w.I32(file.WrapWidth).I32(file.SkyHeight).I32(file.MirrorFlag).I32(0);
    for (std::int32_t channel : file.SpecialColours) {
        w.I32(channel);
    }

    PatchOffset(w, palette, w.Size());
    w.U32(0xDEADBEEF).Append(file.PaletteRgb);

    PatchOffset(w, sky, w.Size());
    // Mirror has no offset of its own; its start follows from the length of Sky, so Sky must have
    // its full size.
    w.Append(file.Sky).Append(file.Mirror);

    PatchOffset(w, arenaList, w.Size());
    w.I32(static_cast<std::int32_t>(file.Arenas.size()));
    std::vector<std::size_t> spotSlots;
    for (const DtiArenaRecord& arena : file.Arenas) {
        w.Name(arena.Name, 8);
        spotSlots.push_back(w.Reserve32());
        w.F32(arena.CameraPitch);
    }
    std::vector<std::size_t> lists;
    for (std::size_t i = 0; i < file.Arenas.size(); ++i) {
        const DtiArenaRecord& arena = file.Arenas[i];
        if (arena.SpotsOf >= 0) {
            // Copying the position also lets an arena share a list that is itself shared. Only
            // earlier arenas are in lists yet, so at() throws when SpotsOf names this arena or a
            // later one.
            lists.push_back(lists.at(static_cast<std::size_t>(arena.SpotsOf)));
            PatchOffset(w, spotSlots[i], lists.back());
            continue;
        }
        lists.push_back(w.Size());
        PatchOffset(w, spotSlots[i], w.Size());
        w.I32(static_cast<std::int32_t>(arena.Spots.size()));
        for (const DtiSpotRecord& spot : arena.Spots) {
            w.I32(spot.Kind).I32(spot.Number).U32(spot.AngleBits);
            w.Vec3(spot.Point[0], spot.Point[1], spot.Point[2]).Append(spot.Last12);
        }
    }
    return w.Take();
}

ByteWriter::Bytes DtiPoint2(float x, float y, float z) {
    ByteWriter w;
    w.Vec3(x, y, z);
    return w.Take();
}

ByteWriter::Bytes DtiName(const std::string& name) {
    ByteWriter w;
    w.Name(name, 12);
    return w.Take();
}

} // namespace Qor::Authoring
