#pragma once
// The shared services of the 2D screens, as far as they exist yet: the menu archive (the font
// archive with the system palette, the two fonts and the named message texts), read once from
// the data folder at construction.

#include "formats/data/QorData.h"
#include "formats/pictures/Fti.h"

#include <memory>

namespace Qor::Game::Menu {

class Ui {
public:
    // Reads the font archive under the data folder; a missing archive throws
    // Qor::FileNotFoundException.
    explicit Ui(std::shared_ptr<const Formats::QorData> data);

    std::shared_ptr<const Formats::Fti> MenuArchive;
    std::shared_ptr<const Formats::QorData> Data;
};

} // namespace Qor::Game::Menu
