#pragma once
// The statistics screen's files: per place in the campaign's play order a map of its level (the
// plan of its rooms, corridors, stairs and yard, drawn over a pale page for the briefing's dark
// text) and the briefing and debriefing texts; the intermission page, the screen's sounds, the
// score page's head and the texts of the score page and the save prompt.

#include "tools/demo/DemoLayout.h"
#include "tools/demo/DemoRandom.h"
#include "tools/demo/Writers.h"

#include <array>
#include <string>
#include <vector>

namespace Qor::Demo {

// The levels in the order a new game plays them.
inline constexpr std::array<std::int32_t, 6> PlayOrder = {7, 6, 3, 4, 8, 5};

struct BriefedLevel {
    std::int32_t Number = 3;
    std::string Title;
    const DemoLayout* Layout = nullptr;
};

// MISC/STATS.BNI's entries; levels in play order.
std::vector<ArchiveEntry> StatsEntries(const std::vector<BriefedLevel>& levels, DemoRandom random);
// The texts the font archive holds for the screen.
std::vector<ArchiveEntry> StatsTexts(const std::vector<BriefedLevel>& levels);

} // namespace Qor::Demo
