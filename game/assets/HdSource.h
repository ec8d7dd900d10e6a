#pragma once
// One replaceable picture of the game as the asset export and the HD-textures job see it: the
// level it belongs to, the name mods replace it under, its content key, the paletted picture with
// every frame and the palette it is shown with. UniqueSources keeps the first record of each
// content key, in the order they came.

#include "formats/pictures/Palette.h"
#include "formats/pictures/Texture.h"
#include "runtime/text/Dictionary.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::HdTextures {

struct HdSource {
    std::int32_t level = 0; // 0 for pictures outside the levels
    std::string name;
    std::string key; // ContentKey of image and palette
    std::shared_ptr<const Formats::Texture> image;
    std::shared_ptr<const Formats::Palette> palette;
    // 1 when an enlarged copy keeps its soft alpha as it is scaled down, 0 when alpha is cut at 128.
    std::int32_t alphaMode = 0;
    bool isImage = false; // replaced from a mod's "images" folder, else from "textures"
};

class UniqueSources {
public:
    bool Contains(const std::string& key) const { return m_sources.ContainsKey(key); }
    // Adds the record unless a record of its key is already there.
    void Add(HdSource source);
    // The records in the order they were added.
    std::vector<HdSource> Take();

private:
    Dictionary<std::string, HdSource> m_sources;
};

} // namespace Qor::Game::HdTextures
