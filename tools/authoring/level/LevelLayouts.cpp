/*
 * Turns a seed into a level of furnished rooms on three storeys, together with the free floor
 * points where objects can stand. A one-use builder works in a fixed order: rooms, then corridors
 * and stairs, then furniture, then spots. Each room carries a grid of floor squares, and whatever
 * is placed marks the squares it overlaps, so later steps learn from that grid what is still free.
 * All random draws come from one generator, so adding, dropping or moving a draw changes what is
 * drawn after it for the same seed.
 */
#include "tools/authoring/level/LevelLayouts.h"

#include "runtime/math/Random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace Qor::Authoring {
namespace {

constexpr std::int32_t Columns = 3;
constexpr std::int32_t Rows = 2;
constexpr std::int32_t Storeys = 3;
constexpr std::int32_t CellsPerStorey = Columns * Rows;
// Rooms reach at most 48 / 2 + 3 = 27 from their cell's centre and the cell's border is 32 away,
// so neighbouring rooms keep a gap of at least 10 for a corridor. Larger rooms or more jitter need
// a wider pitch.
constexpr float CellPitch = 64;
// Leaves 14 - 10 = 4 units between a ceiling and the floor above, which is the height of a stair
// well.
constexpr float StoreyPitch = 14;
constexpr float RoomHeight = 10;
constexpr float SmallestRoom = 36;
constexpr float RoomSizeRange = 12;
constexpr float RoomJitter = 3;
constexpr float CorridorHalfWidth = 3;
constexpr float CorridorHeight = 7;
// How far an opening reaches to each side of the surface it cuts, so that its box passes through
// the surface instead of ending on it.
constexpr float DoorDepth = 0.5f;
// Room floors are divided into squares of this size to place things and spots on.
constexpr float PlaceSize = 6;
// The squares start this far from the room's lower corner; what does not fill a whole square is
// left over at the upper sides.
constexpr float WallMargin = 1;
// Stairs climb one storey in steps of this rise and run, through a well this far along.
constexpr std::int32_t StepCount = 20;
// 14 / 20 = 0.7, so that a full flight climbs exactly to the floor above.
constexpr float StepRise = StoreyPitch / StepCount;
constexpr float StepRun = 1.2f;
constexpr float StairWidth = 5;
constexpr float StairStart = 2;
// The stairs are 8 units under way here and have climbed about 8 / 1.2 * 0.7 = 4.7, which leaves
// some 5 units below the ceiling at 10.
constexpr float WellStart = 10;
constexpr float PillarSize = 2;
constexpr float PlatformHeight = 3;

struct Materials {
    std::int32_t Floor = 0;
    std::int32_t Wall = 0;
    std::int32_t Ceiling = 0;
    std::int32_t Crate = 0;
    std::int32_t Pillar = 0;
    std::int32_t Stairs = 0;
    std::int32_t Ramp = 0;
};

// A room with the squares of its floor that are still free.
struct Room {
    Vector3 Min;
    Vector3 Max;
    // Whole squares along x and y. Taken holds Across * Along flags, with square (i, j) at j *
    // Across + i.
    std::int32_t Across = 0;
    std::int32_t Along = 0;
    std::vector<bool> Taken;

    float Base() const { return Min.Z; }
    Vector3 SquareCentre(std::int32_t i, std::int32_t j) const {
        return {Min.X + WallMargin + PlaceSize * (static_cast<float>(i) + 0.5f),
                Min.Y + WallMargin + PlaceSize * (static_cast<float>(j) + 0.5f), Min.Z};
    }
    // Marks the squares an area of the floor (x and y of min and max) overlaps.
    void Take(Vector3 min, Vector3 max) {
        for (std::int32_t j = 0; j < Along; ++j) {
            for (std::int32_t i = 0; i < Across; ++i) {
                const Vector3 c = SquareCentre(i, j);
                const float half = PlaceSize / 2;
                // Strict comparisons, so an area that only shares a border with a square leaves it
                // free: one that begins at 31 does not take the square from 25 to 31. Heights play
                // no part.
                if (c.X + half > min.X && c.X - half < max.X && c.Y + half > min.Y && c.Y - half < max.Y) {
                    Taken[static_cast<std::size_t>(j * Across + i)] = true;
                }
            }
        }
    }
    bool IsFree(std::int32_t i, std::int32_t j) const { return !Taken[static_cast<std::size_t>(j * Across + i)]; }
    // True when no square the area overlaps is taken.
    bool IsFree(Vector3 min, Vector3 max) const {
        // Marks the area on an empty copy and compares the two grids, so that both follow the
        // overlap rule of Take. One shared square is enough to refuse an area, even if the things
        // on it would not meet. Floor outside the squares counts as free.
        Room probe = *this;
        probe.Taken.assign(Taken.size(), false);
        probe.Take(min, max);
        for (std::size_t k = 0; k < Taken.size(); ++k) {
            if (probe.Taken[k] && Taken[k]) {
                return false;
            }
        }
        return true;
    }
};

class RoomsOnStoreysBuilder {
public:
    explicit RoomsOnStoreysBuilder(const RoomsOnStoreysOptions& options) : options_(options), random_(options.Seed) {
        // Materials are added before any solid, since the solids refer to them by the numbers
        // returned here.
        LevelDescription& level = layout_.Description;
        level.Name = "ROOMS";
        level.PanelSize = options.PanelSize;
        materials_.Floor = level.AddMaterial("FLOOR");
        materials_.Wall = level.AddMaterial("WALL");
        materials_.Ceiling = level.AddMaterial("CEILING");
        materials_.Crate = level.AddMaterial("CRATE", 32);
        materials_.Pillar = level.AddMaterial("PILLAR");
        materials_.Stairs = level.AddMaterial("STAIRS", 32);
        materials_.Ramp = level.AddMaterial("RAMP");
    }

    // Can be called once, as the finished layout is moved out of the builder. Corridors and stairs
    // claim their floor before Furnish runs, which keeps furniture out of doorways and stair
    // wells.
    LevelLayout Build() {
        PlaceRooms();
        AddCorridors();
        AddStairs();
        for (std::size_t r = 0; r < rooms_.size(); ++r) {
            if (rooms_[r]) {
                Furnish(*rooms_[r], r);
            }
        }
        for (const std::optional<Room>& room : rooms_) {
            if (room) {
                AddSpots(*room);
            }
        }
        return std::move(layout_);
    }

private:
    float Uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(random_.NextDouble()); }

    static Vector3 CellCentre(std::int32_t storey, std::int32_t column, std::int32_t row) {
        return {CellPitch * (static_cast<float>(column) + 0.5f), CellPitch * (static_cast<float>(row) + 0.5f),
                StoreyPitch * static_cast<float>(storey)};
    }

    // Null for a cell that its storey leaves out. The pointer leads into rooms_, which must not be
    // resized while it is held.
    Room* RoomAt(std::int32_t storey, std::int32_t column, std::int32_t row) {
        std::optional<Room>& room = rooms_[static_cast<std::size_t>(storey * CellsPerStorey + row * Columns + column)];
        return room ? &*room : nullptr;
    }

    // Six rooms on the ground storey and five on each storey above: each upper storey leaves out
    // one cell, never the same one twice in a row above another.
    void PlaceRooms() {
        // All 18 cells get a slot, so a cell left out stays empty and the others keep their index.
        rooms_.resize(static_cast<std::size_t>(Storeys * CellsPerStorey));
        // Matches no cell, so the ground storey gets all six rooms.
        std::int32_t leftOut = -1;
        for (std::int32_t storey = 0; storey < Storeys; ++storey) {
            if (storey > 0) {
                // On the first upper storey this is still -1 and the first draw stands. Different
                // gaps on the two upper storeys leave four cells with rooms on both, from which
                // AddStairs can pick.
                const std::int32_t before = leftOut;
                do {
                    leftOut = random_.Next(CellsPerStorey);
                } while (leftOut == before);
            }
            for (std::int32_t cell = 0; cell < CellsPerStorey; ++cell) {
                if (cell != leftOut) {
                    PlaceRoom(storey, cell % Columns, cell / Columns);
                }
            }
        }
        // 192 by 128 by 38 with the constants above: three and two cells of 64, and two pitches of
        // 14 plus a room's height of 10.
        layout_.Min = {0, 0, 0};
        layout_.Max = {CellPitch * Columns, CellPitch * Rows, StoreyPitch * (Storeys - 1) + RoomHeight};
    }

    void PlaceRoom(std::int32_t storey, std::int32_t column, std::int32_t row) {
        const Vector3 centre = CellCentre(storey, column, row);
        // Whole units keep the walls, doors and wells on exact coordinates.
        auto size = [&] { return std::round(Uniform(SmallestRoom, SmallestRoom + RoomSizeRange)); };
        auto jitter = [&] { return std::round(Uniform(-RoomJitter, RoomJitter)); };
        const float width = size();
        const float depth = size();
        Room room;
        // Braces evaluate from left to right, so the jitter for x is drawn before the one for y.
        // With parentheses the order would be open and a seed could give different rooms.
        room.Min = {centre.X - width / 2 + jitter(), centre.Y - depth / 2 + jitter(), centre.Z};
        room.Max = {room.Min.X + width, room.Min.Y + depth, centre.Z + RoomHeight};
        // Cut down to whole squares: a width of 36 gives 34 / 6, so 5 squares, and a width of 48
        // gives 46 / 6, so 7.
        room.Across = static_cast<std::int32_t>((width - 2 * WallMargin) / PlaceSize);
        room.Along = static_cast<std::int32_t>((depth - 2 * WallMargin) / PlaceSize);
        room.Taken.assign(static_cast<std::size_t>(room.Across * room.Along), false);
        layout_.Description.AddRoom(room.Min, room.Max, materials_.Floor, materials_.Wall, materials_.Ceiling);
        rooms_[static_cast<std::size_t>(storey * CellsPerStorey + row * Columns + column)] = std::move(room);
    }

    // A corridor between each pair of neighbouring rooms of a storey, with a door at each end.
    void AddCorridors() {
        for (std::int32_t storey = 0; storey < Storeys; ++storey) {
            for (std::int32_t row = 0; row < Rows; ++row) {
                for (std::int32_t column = 0; column < Columns; ++column) {
                    // Looking only at the next column and the next row meets each pair once.
                    if (column + 1 < Columns) {
                        Join(storey, column, row, column + 1, row, 0);
                    }
                    if (row + 1 < Rows) {
                        Join(storey, column, row, column, row + 1, 1);
                    }
                }
            }
        }
    }

    // The axis is 0 for a neighbour to the east and 1 for one to the north. The second cell must
    // be the one at the higher coordinate, because the corridor runs from the upper wall of a to
    // the lower wall of b.
    void Join(std::int32_t storey, std::int32_t c0, std::int32_t r0, std::int32_t c1, std::int32_t r1, int axis) {
        Room* a = RoomAt(storey, c0, r0);
        Room* b = RoomAt(storey, c1, r1);
        if (a == nullptr || b == nullptr) {
            return;
        }
        const Vector3 centre = CellCentre(storey, c0, r0);
        // The corridor follows the centre line of the cells. Rooms reach at least 18 - 3 = 15 to
        // both sides of it, so a corridor with 3 to each side meets both walls in full.
        const float across = axis == 0 ? centre.Y : centre.X;
        const float from = axis == 0 ? a->Max.X : a->Max.Y;
        const float to = axis == 0 ? b->Min.X : b->Min.Y;
        auto box = [&](float lo, float hi, float top) {
            return axis == 0 ? std::pair{Vector3{lo, across - CorridorHalfWidth, centre.Z},
                                         Vector3{hi, across + CorridorHalfWidth, centre.Z + top}}
                             : std::pair{Vector3{across - CorridorHalfWidth, lo, centre.Z},
                                         Vector3{across + CorridorHalfWidth, hi, centre.Z + top}};
        };
        LevelDescription& level = layout_.Description;
        const auto [min, max] = box(from, to, CorridorHeight);
        level.AddRoom(min, max, materials_.Floor, materials_.Wall, materials_.Ceiling);
        // The corridor's end and the room's wall lie in one plane, so a single opening spans both.
        for (const float wall : {from, to}) {
            const auto [doorMin, doorMax] = box(wall - DoorDepth, wall + DoorDepth, CorridorHeight);
            level.AddOpening(doorMin, doorMax);
        }
        // Keep the floor in front of each door clear.
        const auto [nearA, farA] = box(from - PlaceSize, from, 0);
        // Take reads only x and y, so these boxes are given no height.
        a->Take(nearA, farA);
        const auto [nearB, farB] = box(to, to + PlaceSize, 0);
        b->Take(nearB, farB);
    }

    // Stairs up from each storey but the top, in a cell with rooms on both storeys, each in
    // another cell than the one below.
    void AddStairs() {
        std::int32_t before = -1;
        for (std::int32_t storey = 0; storey + 1 < Storeys; ++storey) {
            std::int32_t cell = -1;
            // At least three of the six cells qualify on either storey, so 64 picks practically
            // always find one. Should they fail, the storey goes without stairs.
            for (std::int32_t tries = 0; tries < 64 && cell < 0; ++tries) {
                const std::int32_t pick = random_.Next(CellsPerStorey);
                const std::int32_t column = pick % Columns;
                const std::int32_t row = pick / Columns;
                // Stairs in the cell where the flight from below arrives would stand over its
                // well, as both follow the same wall.
                if (pick != before && RoomAt(storey, column, row) != nullptr && RoomAt(storey + 1, column, row) != nullptr) {
                    cell = pick;
                }
            }
            if (cell < 0) {
                continue;
            }
            const std::int32_t column = cell % Columns;
            const std::int32_t row = cell / Columns;
            AddStairWell(*RoomAt(storey, column, row), *RoomAt(storey + 1, column, row), row == 0);
            before = cell;
        }
    }

    // The stairs climb east along the wall without a door (south in the first row, north in the
    // second) of the room below, into a well through its ceiling and the floor of the room above.
    void AddStairWell(Room& below, Room& above, bool south) {
        LevelDescription& level = layout_.Description;
        // The two rooms differ in size and jitter, so the stairs are fitted to the floor they
        // share. The inner west wall is at least 15 west of the cell's centre and the well ends
        // 26.5 further on, at most 11.5 east of the centre, where both rooms still have floor.
        const float x = std::max(below.Min.X, above.Min.X);
        const float y = south ? std::max(below.Min.Y, above.Min.Y) + WallMargin
                              : std::min(below.Max.Y, above.Max.Y) - WallMargin - StairWidth;
        const float base = below.Base();
        const Vector3 foot{x + StairStart, y, base};
        level.AddStairs(foot, StairDirection::East, StepCount, StepRun, StepRise, StairWidth, materials_.Stairs);
        const float end = foot.X + StepRun * StepCount;
        const Vector3 wellMin{x + WellStart, y - DoorDepth, below.Max.Z};
        const Vector3 wellMax{end + DoorDepth, y + StairWidth + DoorDepth, above.Base()};
        level.AddRoom(wellMin, wellMax, materials_.Wall, materials_.Wall, materials_.Wall)
            .Without(BoxFace::Bottom)
            .Without(BoxFace::Top);
        level.AddOpening({wellMin.X, wellMin.Y, wellMin.Z - DoorDepth}, {wellMax.X, wellMax.Y, wellMax.Z + DoorDepth});
        // The room below loses the floor under the whole flight, the room above only the well.
        below.Take({foot.X - WallMargin, foot.Y, base}, {end + WallMargin, foot.Y + StairWidth + WallMargin, base});
        above.Take(wellMin, wellMax);
    }

    void Furnish(Room& room, std::size_t index) {
        // Pillars come first, so a platform or ramp that needs one of their squares is left out,
        // and crates fill what remains. The index counts left-out cells too. Platforms go to odd
        // ones and turned ramps to 2, 6, 10 and 14, so no room gets both.
        AddPillars(room);
        if (index % 2 == 1) {
            AddPlatform(room);
        }
        if (index % 4 == 2) {
            AddTurnedRamp(room);
        }
        for (std::int32_t k = 0; k < options_.CratesPerRoom; ++k) {
            AddCrate(room, k);
        }
    }

    // Four pillars from floor to ceiling, at 30 and 70 percent of the room's sides, where the
    // floor is free.
    void AddPillars(Room& room) {
        LevelDescription& level = layout_.Description;
        for (const float fx : {0.3f, 0.7f}) {
            for (const float fy : {0.3f, 0.7f}) {
                // In a room from 14 to 50 the centres fall at 24.8 and 39.2, rounded to 25 and 39.
                const float x = std::round(room.Min.X + (room.Max.X - room.Min.X) * fx);
                const float y = std::round(room.Min.Y + (room.Max.Y - room.Min.Y) * fy);
                const Vector3 min{x - PillarSize / 2, y - PillarSize / 2, room.Min.Z};
                const Vector3 max{x + PillarSize / 2, y + PillarSize / 2, room.Max.Z};
                if (!room.IsFree(min, max)) {
                    continue;
                }
                level.AddBox(min, max, materials_.Pillar).Without(BoxFace::Bottom).Without(BoxFace::Top);
                room.Take(min, max);
            }
        }
    }

    // A platform in the north-east corner and a ramp up to it from the west, where the floor is
    // free.
    void AddPlatform(Room& room) {
        LevelDescription& level = layout_.Description;
        // For an upper corner at (50, 50) the platform covers 39 to 49 both ways, and the ramp
        // runs from x = 29 to 39 and ends flush with the platform's west side and top.
        const Vector3 min{room.Max.X - 11, room.Max.Y - 11, room.Min.Z};
        const Vector3 max{room.Max.X - 1, room.Max.Y - 1, room.Min.Z + PlatformHeight};
        const Vector3 rampMin{min.X - 10, room.Max.Y - 8, room.Min.Z};
        const Vector3 rampMax{min.X, room.Max.Y - 3, max.Z};
        // Tested as one rectangle, with the floor beside the ramp included, so platform and ramp
        // are placed together or not at all.
        if (!room.IsFree({rampMin.X, min.Y, 0}, max)) {
            return;
        }
        level.AddBox(min, max, materials_.Crate).Without(BoxFace::Bottom);
        level.AddRamp(rampMin, rampMax, materials_.Ramp);
        room.Take({rampMin.X, min.Y, 0}, max);
    }

    // A small ramp at the room's centre, turned by an odd multiple of 45 degrees, where the floor
    // is free.
    void AddTurnedRamp(Room& room) {
        const float x = std::round((room.Min.X + room.Max.X) / 2);
        const float y = std::round((room.Min.Y + room.Max.Y) / 2);
        const Vector3 min{x - 2.5f, y - 1.5f, room.Min.Z};
        const Vector3 max{x + 2.5f, y + 1.5f, room.Min.Z + 1.5f};
        // Half the diagonal of the 5 by 3 ramp is about 2.92, so it stays within 3 of its centre
        // however it is turned.
        if (!room.IsFree({x - 3, y - 3, 0}, {x + 3, y + 3, 0})) {
            return;
        }
        layout_.Description.AddRamp(min, max, materials_.Ramp, 45.0f + 90.0f * static_cast<float>(random_.Next(4)));
        room.Take({x - 3, y - 3, 0}, {x + 3, y + 3, 0});
    }

    // A crate on a free square; every third one turned, every fourth one with a smaller crate on
    // top. A room without a free square gets none.
    void AddCrate(Room& room, std::int32_t k) {
        // The tries are limited, so a crowded room may get fewer crates than asked for.
        for (std::int32_t tries = 0; tries < 16; ++tries) {
            const std::int32_t i = random_.Next(room.Across);
            const std::int32_t j = random_.Next(room.Along);
            if (!room.IsFree(i, j)) {
                continue;
            }
            const Vector3 c = room.SquareCentre(i, j);
            // At most 3 wide, a turned crate reaches about 2.12 from its centre. That is within
            // the 3 of its square, so crates on different squares cannot meet.
            const float size = Uniform(1.5f, 3.0f);
            const float height = Uniform(1.5f, 3.0f);
            const Vector3 min{c.X - size / 2, c.Y - size / 2, c.Z};
            const Vector3 max{c.X + size / 2, c.Y + size / 2, c.Z + height};
            Solid& crate = layout_.Description.AddBox(min, max, materials_.Crate).Without(BoxFace::Bottom);
            // Of eight crates, 0, 3 and 6 are turned. This comes before the next AddBox, so the
            // reference is not used once another solid has been added.
            if (k % 3 == 0) {
                crate.Yaw = Uniform(5, 85);
            }
            if (k % 4 == 0) {
                // The upper crate is not turned. Its corners lie about 0.42 of the lower size from
                // the centre, inside the 0.5 that the lower crate covers at any angle.
                const float top = size * 0.6f;
                layout_.Description.AddBox({c.X - top / 2, c.Y - top / 2, max.Z}, {c.X + top / 2, c.Y + top / 2, max.Z + top},
                                           materials_.Crate)
                    .Without(BoxFace::Bottom);
            }
            room.Take(min, max);
            return;
        }
    }

    void AddSpots(const Room& room) {
        for (std::int32_t j = 0; j < room.Along; ++j) {
            for (std::int32_t i = 0; i < room.Across; ++i) {
                if (room.IsFree(i, j)) {
                    layout_.Spots.push_back(room.SquareCentre(i, j));
                }
            }
        }
    }

    RoomsOnStoreysOptions options_;
    Random random_;
    LevelLayout layout_;
    Materials materials_;
    // One slot for each cell, at storey * 6 + row * 3 + column.
    std::vector<std::optional<Room>> rooms_;
};

} // namespace

RoomsOnStoreysOptions LevelLayouts::LevelSized(std::int32_t seed) {
    // The values fill Seed, PanelSize and CratesPerRoom in the order of their declaration. The
    // panel size takes part in no draw, so LargeSized gives the same rooms and furniture for the
    // same seed.
    return {seed, 4.0f, 8};
}

RoomsOnStoreysOptions LevelLayouts::LargeSized(std::int32_t seed) {
    return {seed, 3.0f, 8};
}

RoomsOnStoreysOptions LevelLayouts::SmallSized(std::int32_t seed) {
    // Fewer crates shift the draws made while furnishing, but rooms, corridors and stairs are
    // drawn earlier and match the other sizes for the same seed.
    return {seed, 0.0f, 4};
}

LevelLayout LevelLayouts::RoomsOnStoreys(const RoomsOnStoreysOptions& options) {
    return RoomsOnStoreysBuilder(options).Build();
}

} // namespace Qor::Authoring
