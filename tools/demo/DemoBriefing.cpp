/*
 * Draws one map page per briefed level and packs it with the intermission picture, sounds, head
 * and texts as named archive entries. A page goes through Paper640 for the background, DrawPlan
 * for the map and Page for the file bytes. StatsEntries and StatsTexts both number their entries
 * by position in the list, counting from 1, and not by the level's Number, so the two must be
 * given the same list in the same order. Page grain and sound seeds come from one generator in
 * turn, so another draw early on changes what follows.
 */
#include "tools/demo/DemoBriefing.h"

#include "tools/demo/DemoCanvas.h"
#include "tools/demo/DemoHead.h"
#include "tools/demo/DemoMenus.h"
#include "tools/demo/DemoPalette.h"
#include "tools/demo/DemoSounds.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Qor::Demo {
namespace {

constexpr std::int32_t PageWidth = 640;
constexpr std::int32_t PageHeight = 480;
// The map's box on the page, under the briefing's text and clear of the rows the screen leaves
// out at the bottom.
constexpr float MapLeft = 40, MapTop = 200, MapWidth = 560, MapHeight = 190;
// The page's own colours, above the system colours the screen keeps in entries 1 to 63: the
// table, the plan's lines and the marks of the map.
constexpr Ramp Paper{64, 32};
constexpr Ramp Ink{96, 16};
// Single entries beyond the ink ramp; they must not overlap it or the paper, or filling one would
// recolour the other.
constexpr std::uint8_t Crate = 120, Stairs = 121, Water = 122, Start = 123;

Bytes PagePalette() {
    Bytes rgb = SystemPaletteRgb();
    FillRamp(rgb, Paper, {14, 22, 36}, {40, 56, 80});
    FillRamp(rgb, Ink, {90, 140, 200}, {170, 210, 250});
    FillRamp(rgb, {Crate, 1}, {0, 0, 0}, {190, 140, 50});
    FillRamp(rgb, {Stairs, 1}, {0, 0, 0}, {150, 90, 40});
    FillRamp(rgb, {Water, 1}, {0, 0, 0}, {70, 140, 210});
    FillRamp(rgb, {Start, 1}, {0, 0, 0}, {200, 40, 30});
    return rgb;
}

DemoCanvas Paper640(DemoRandom& random) {
    DemoCanvas canvas(PageWidth, PageHeight);
    canvas.Paint([&](std::int32_t, std::int32_t y) {
        // The shade falls from 0.5 at the top row to about 0.1 at the bottom. Unit is called once
        // per pixel, 640 x 480 = 307200 times a page, and moves the caller's generator on.
        return Paper.At(0.5f + 0.1f * random.Unit() - 0.4f * static_cast<float>(y) / PageHeight);
    });
    return canvas;
}

// The plan of the ground storey's spaces and things, scaled into the map's box.
void DrawPlan(DemoCanvas& canvas, const DemoLayout& layout) {
    // The bounds start inside out so that the first solid sets them. The layout needs at least one
    // solid and some extent in both directions, since the scale divides by both.
    Vector3 lo{1e9f, 1e9f, 0}, hi{-1e9f, -1e9f, 0};
    for (const Authoring::Solid& s : layout.Description.Solids) {
        lo = {std::min(lo.X, s.Min.X), std::min(lo.Y, s.Min.Y), 0};
        hi = {std::max(hi.X, s.Max.X), std::max(hi.Y, s.Max.Y), 0};
    }
    // One scale for both axes keeps the proportions. A plan of 112 by 76 units allows 5 across and
    // 2.5 down, so 2.5 is used and the map is 280 pixels wide, starting at the left edge of its
    // box.
    const float scale = std::min(MapWidth / (hi.X - lo.X), MapHeight / (hi.Y - lo.Y));
    const auto px = [&](float x) { return MapLeft + (x - lo.X) * scale; };
    // North is up on the page.
    const auto py = [&](float y) { return MapTop + MapHeight - (y - lo.Y) * scale; };
    const auto box = [&](const Authoring::Solid& s, std::uint8_t index, bool filled) {
        const auto x0 = static_cast<std::int32_t>(px(s.Min.X)), x1 = static_cast<std::int32_t>(px(s.Max.X));
        // The page's y runs downwards, so the solid's largest Y gives the top row.
        const auto y0 = static_cast<std::int32_t>(py(s.Max.Y)), y1 = static_cast<std::int32_t>(py(s.Min.Y));
        if (filled) {
            canvas.Rectangle(x0, y0, x1 - x0, y1 - y0, index);
        } else {
            // Two nested frames make an outline two pixels thick that grows inwards and stays
            // within the box.
            canvas.Frame(x0, y0, x1 - x0, y1 - y0, index);
            canvas.Frame(x0 + 1, y0 + 1, x1 - x0 - 2, y1 - y0 - 2, index);
        }
    };
    // Later solids paint over earlier ones, so their order in the list decides what stays visible.
    for (const Authoring::Solid& s : layout.Description.Solids) {
        // Solids that start higher up belong to upper storeys. They still counted towards the
        // bounds above.
        if (s.Min.Z > 0.5f) {
            continue;
        }
        const bool water = s.Min.Z < 0;
        if (s.Facing == Authoring::Facing::Inward) {
            box(s, water ? Water : Ink.At(0.5f), water);
        } else {
            // Wedges and anything lower than 1.5 units are marked as stairs: a box 1 unit high is
            // a step, one 3 units high a crate.
            box(s, s.Shape == Authoring::SolidShape::Wedge || s.Max.Z - s.Min.Z < 1.5f ? Stairs : Crate, true);
        }
    }
    // Drawn last so that no solid covers it.
    canvas.Disc(px(layout.Start.X), py(layout.Start.Y), 5, Start);
}

Bytes Page(const DemoCanvas& canvas) {
    return LbbFile(PagePalette(), PageWidth, PageHeight, canvas.Pixels());
}

Bytes Text(const std::string& text) {
    Bytes bytes(text.begin(), text.end());
    // The closing zero is part of the entry, so "NO" takes three bytes.
    bytes.push_back(0);
    return bytes;
}

std::string Briefing(std::size_t place, const BriefedLevel& level) {
    return fmt::format("\\cPART {}: {}\\n\\40xFrom the yard, find the way into the house.\\-8n\\40x"
                       "Climb the stairs to every storey and search the rooms.\\-8n\\40x"
                       "Watch the corridors between them.",
                       place + 1, level.Title);
}

} // namespace

// The generator is taken by value, so the caller's own copy does not move on. Each Layout pointer
// must be set and its layout must outlive the call.
std::vector<ArchiveEntry> StatsEntries(const std::vector<BriefedLevel>& levels, DemoRandom random) {
    std::vector<ArchiveEntry> entries;
    const DemoCanvas intermission = MenuBackdrop(random);
    entries.push_back({"L1_INTRM", LbbFile(SystemPaletteRgb(), PageWidth, PageHeight, intermission.Pixels())});
    for (std::size_t place = 0; place < levels.size(); ++place) {
        DemoCanvas page = Paper640(random);
        DrawPlan(page, *levels[place].Layout);
        entries.push_back({fmt::format("L{}_MAP", place + 1), Page(page)});
    }
    // Each sound takes the next seed, which sets sounds of one kind apart, such as RICO1 to RICO3.
    // Inserting a sound shifts the seeds of those after it.
    std::uint64_t seed = random.Next();
    const auto sound = [&](const char* name, SoundKind kind) { entries.push_back({name, SynthesiseSound(kind, seed++)}); };
    sound("CGUN", SoundKind::Shot);
    sound("SNIPER", SoundKind::Shot);
    sound("RICO1", SoundKind::Hit);
    sound("RICO2", SoundKind::Hit);
    sound("RICO3", SoundKind::Hit);
    sound("ALDIE", SoundKind::Blast);
    sound("XGHEAD1", SoundKind::Pickup);
    sound("XGHEAD2", SoundKind::Pickup);
    sound("TELETYPE", SoundKind::Push);
    entries.push_back({"XGHEAD", ModelBytes(HeadModel())});
    entries.push_back({"PAL", HeadPalette()});
    return entries;
}

std::vector<ArchiveEntry> StatsTexts(const std::vector<BriefedLevel>& levels) {
    std::vector<ArchiveEntry> entries = {
        {"SV_TITLE", Text("SAVE GAME")}, {"SV_ASK", Text("Save the game?")}, {"ABORT2", Text("YES")},
        {"ABORT3", Text("NO")},          {"DEBTOP", Text("\\cDEBRIEFING")},    {"DEBBOT", Text("\\cPress a key")},
        {"ST_SHF", Text("SHOTS FIRED")}, {"ST_ACC", Text("ACCURACY")},         {"ST_SNF", Text("SNIPER SHOTS")},
        {"ST_KILL", Text("KILLS")},      {"ST_SCR", Text("SCORE")},            {"ST_DAMP", Text("DAMAGE")},
        {"ST_HEAD", Text("HEADS")},
    };
    for (std::size_t place = 0; place < levels.size(); ++place) {
        entries.push_back({fmt::format("BRIEF{}", place + 1), Text(Briefing(place, levels[place]))});
        entries.push_back({fmt::format("DEB{}S", place + 1), Text(fmt::format("\\c{} is behind you.", levels[place].Title))});
    }
    return entries;
}

} // namespace Qor::Demo
