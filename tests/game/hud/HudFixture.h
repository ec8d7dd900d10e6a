#pragma once
// A HUD over the recording render target: the HUD archive of the fixtures (sizes chosen per
// test), a level description whose palette entry i is (i, 255 - i, i ^ 0x5A), and the menu
// services over the data-folder fixture's font archive. Helpers find uploads by name and pick
// the recorded 2D draws of one texture.

#include "formats/levels/Dti.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/Palette.h"
#include "game/hud/HudView.h"
#include "game/menu/Ui.h"

#include "tools/authoring/pictures/ArchiveWriter.h"
#include "fixtures/DataFolderBuilder.h"
#include "fixtures/HudFixtures.h"
#include "tools/authoring/pictures/PictureWriter.h"
#include "fixtures/RecordingRenderTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Tests {

using Draw2D = RecordingRenderTarget::Draw2D;
using DrawKind2D = RecordingRenderTarget::DrawKind2D;

inline std::shared_ptr<Formats::Bni> ArchiveOf(const std::vector<Authoring::ArchiveEntry>& entries) {
    return Formats::Bni::FromBytes(std::make_shared<const Formats::ByteVector>(Authoring::BniFile(entries)));
}

inline std::shared_ptr<const Formats::Dti> GradientDescription() {
    auto description = std::make_shared<Formats::Dti>();
    description->Palette = Formats::Palette::FromRgb(Authoring::GradientRgb(256));
    return description;
}

struct HudFixture {
    explicit HudFixture(const HudSpriteSizes& sizes = {}, std::shared_ptr<const Game::Mods::ModImages> mods = nullptr,
                        float aspectRatio = 4.0f / 3.0f)
        : HudFixture(HudSprites(sizes), std::move(mods), aspectRatio) {}
    HudFixture(const std::vector<Authoring::ArchiveEntry>& sprites, std::shared_ptr<const Game::Mods::ModImages> mods,
               float aspectRatio)
        : Archive(ArchiveOf(sprites)), Description(GradientDescription()) {
        folder.FontArchive();
        Ui = std::make_unique<Game::Menu::Ui>(std::make_shared<const Formats::QorData>(folder.Root()));
        Target.AspectRatio = aspectRatio;
        Hud = std::make_unique<Game::Hud::HudView>(Target, *Archive, Description, *Ui, std::move(mods));
    }

    // The id of the first texture uploaded under the name.
    std::int32_t IdOf(const std::string& name) const {
        for (const auto& upload : Target.NamedUploads) {
            if (upload.Name == name) {
                return upload.Id;
            }
        }
        ADD_FAILURE() << "nothing uploaded as " << name;
        return -2;
    }

    // The frame's 2D draws.
    std::vector<Draw2D> Frame(const Game::Hud::HudState& state) {
        Target.Take2D();
        Hud->Draw(state);
        return Target.Take2D();
    }

    DataFolderBuilder folder;
    RecordingRenderTarget Target;
    std::shared_ptr<Formats::Bni> Archive;
    std::shared_ptr<const Formats::Dti> Description;
    std::unique_ptr<Game::Menu::Ui> Ui;
    std::unique_ptr<Game::Hud::HudView> Hud;
};

inline std::vector<Draw2D> ImagesOf(const std::vector<Draw2D>& draws, std::int32_t texture) {
    std::vector<Draw2D> images;
    std::copy_if(draws.begin(), draws.end(), std::back_inserter(images), [&](const Draw2D& draw) {
        return draw.Kind == DrawKind2D::Image && draw.Texture == texture;
    });
    return images;
}

inline std::vector<Draw2D> OfKind(const std::vector<Draw2D>& draws, DrawKind2D kind) {
    std::vector<Draw2D> picked;
    std::copy_if(draws.begin(), draws.end(), std::back_inserter(picked),
                 [&](const Draw2D& draw) { return draw.Kind == kind; });
    return picked;
}

// The digits a row of digit-strip draws shows (the strip's digits are 8 wide).
inline std::string DigitsShown(const std::vector<Draw2D>& digitDraws) {
    std::string text;
    for (const Draw2D& draw : digitDraws) {
        text += static_cast<char>('0' + static_cast<int>(draw.Source.X) / 8);
    }
    return text;
}

} // namespace Qor::Tests
