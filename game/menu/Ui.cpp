#include "game/menu/Ui.h"

#include "formats/data/GameFiles.h"

namespace Qor::Game::Menu {

Ui::Ui(std::shared_ptr<const Formats::QorData> data)
    : MenuArchive(Formats::Fti::Load(data->GetPath(Formats::GameFiles::FontArchive))), Data(std::move(data)) {}

} // namespace Qor::Game::Menu
