/*
 * Makes a layout for every level first, then writes the shared archives, the fall, the stream ride
 * and finally each level's files into one folder. The layouts come first because the briefing maps
 * and the level files are made from the same ones. Each random part takes a fork of the campaign's
 * seed under its own number, so parts do not share one running sequence.
 */
#include "tools/demo/DemoCampaign.h"

#include "tools/demo/DemoBriefing.h"
#include "tools/demo/DemoFall.h"
#include "tools/demo/DemoFigure.h"
#include "tools/demo/DemoFolder.h"
#include "tools/demo/DemoHead.h"
#include "tools/demo/DemoHud.h"
#include "tools/demo/DemoLevels.h"
#include "tools/demo/DemoMenus.h"
#include "tools/demo/DemoSlides.h"
#include "tools/demo/DemoSounds.h"
#include "tools/demo/DemoStream.h"
#include "tools/demo/Writers.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace Qor::Demo {
namespace {

// The sounds every level shares: the player's, and a splash.
std::vector<SniEntry> SharedSounds(DemoRandom random) {
    std::vector<SniEntry> entries;
    const auto add = [&](const char* name, SoundKind kind) {
        // Each sound draws its seed in turn, so reordering or inserting names changes the sounds
        // after them.
        entries.push_back({name, 0, 100, SynthesiseSound(kind, random.Next())});
    };
    for (const char* name : {"FOOT1", "FOOT2", "FOOT3", "FOOT4", "LAND", "ROLL"}) {
        add(name, SoundKind::Step);
    }
    for (const char* name : {"GATTFIRE", "MULTIFIRE", "SNIPERSHOT"}) {
        add(name, SoundKind::Shot);
    }
    for (const char* name : {"CHUTEOUT", "CHUTEON", "CHUTEIN", "FAN", "BUTBRAKE", "BUTSLIDE", "BREATH"}) {
        add(name, SoundKind::Door);
    }
    for (const char* name : {"SNIPRELD", "SNIPERON", "SNIPEROFF", "ZOOM"}) {
        add(name, SoundKind::Push);
    }
    add("SPLASH", SoundKind::Blast);
    return entries;
}

// The sprite archive: the player's animations, the HUD's pictures and the take-off animation.
std::vector<ArchiveEntry> Sprites(const DemoFonts& fonts) {
    std::vector<ArchiveEntry> entries = PlayerAnimations();
    for (ArchiveEntry& entry : HudSprites(fonts.Small)) {
        entries.push_back(std::move(entry));
    }
    // Goes through a fresh list, because adding to entries while looping over it could invalidate
    // the loop's iterators. The jump's data is stored a second time under the other name.
    for (const ArchiveEntry& entry : PlayerAnimations()) {
        if (entry.Name == "K_JUMP") {
            entries.push_back({"K_TAKEOF", entry.Data});
        }
    }
    return entries;
}

// Each level's own numbers, whatever the others use.
DemoRandom LevelRandom(const DemoRandom& campaign, const DemoLevel& level) {
    // Adding 100 keeps clear of the shared parts' numbers, 10 to 15: level 3 gets 103. The layout
    // and the level's files both ask for this fork, so they must go on using the same number.
    return campaign.Fork(100 + static_cast<std::uint64_t>(level.Number));
}

} // namespace

CampaignReport WriteCampaign(const CampaignOptions& options) {
    DemoFolder folder(options.Folder);
    const DemoRandom random(options.Seed);
    const auto progress = [&](const std::string& line) {
        if (options.Progress) {
            options.Progress(line);
        }
    };
    // The briefed levels keep pointers into this map. Map elements stay where they are, and the
    // map must outlive those pointers.
    std::map<std::int32_t, DemoLayout> layouts;
    for (const DemoLevel& level : DemoLevels()) {
        layouts.emplace(level.Number, LayoutOf(level, LevelRandom(random, level)));
    }
    std::vector<BriefedLevel> briefed;
    for (const std::int32_t number : PlayOrder) {
        const auto& levels = DemoLevels();
        const auto level = std::find_if(levels.begin(), levels.end(), [&](const DemoLevel& l) { return l.Number == number; });
        // Every number in PlayOrder must be among DemoLevels, as the search result is used
        // straight away. Since level 7 is played first, its map becomes L1_MAP.
        briefed.push_back({number, level->Title, &layouts.at(number)});
    }
    progress("Fonts, menus and briefings");
    const DemoFonts fonts = MakeFonts(options.FontFolder);
    // The texts are built from the same list as the maps below, so that their place numbers agree.
    WriteMenus(folder, fonts, StatsTexts(briefed), random.Fork(10));
    folder.Write("MISC/STATS.BNI", BniFile(StatsEntries(briefed, random.Fork(13))));
    folder.Write("MISC/STATS.MTI", HeadTextures());
    WriteSlides(folder, fonts, random.Fork(15));
    progress("Sprites and shared sounds");
    folder.Write("TRAVERSE/TRAVSPRT.BNI", BniFile(Sprites(fonts)));
    folder.Write("TRAVERSE/TRAVERSE.SNI", BuildSni(SharedSounds(random.Fork(11))));
    progress("Free fall");
    WriteFall(folder, fonts.Small, random.Fork(12));
    progress("Stream ride");
    WriteStream(folder, fonts.Small, random.Fork(14));
    for (const DemoLevel& level : DemoLevels()) {
        const LevelReport report = WriteLevel(folder, level, layouts.at(level.Number), LevelRandom(random, level));
        WriteLoadingPicture(folder, fonts, level.Number, level.Title);
        progress(fmt::format("Level {}: {} triangles, {} vertices, {} nodes", level.Number, report.Triangles,
                             report.Vertices, report.Nodes));
    }
    // Read after the last write so that the totals cover everything.
    return {folder.FileCount(), folder.ByteCount()};
}

} // namespace Qor::Demo
