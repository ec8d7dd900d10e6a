#pragma once
// The whole demo campaign: every file of a data folder the game plays from the title through
// the briefing, the fall and every level to the end.

#include <cstdint>
#include <functional>
#include <string>

namespace Qor::Demo {

struct CampaignOptions {
    std::string Folder;
    std::uint64_t Seed = 1;
    std::string FontFolder;
    // Told what is being made, a line at a time.
    std::function<void(const std::string&)> Progress;
};

struct CampaignReport {
    std::size_t Files = 0;
    std::size_t Bytes = 0;
};

CampaignReport WriteCampaign(const CampaignOptions& options);

} // namespace Qor::Demo
