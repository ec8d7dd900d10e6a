// Construction of a level session: the 37 steps in order, the hooks, and what the run state
// carries into the level.

#include "game/viewer/Viewer.h"

#include "engine/audio/AudioEngine.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/beta/BetaDemo.h"
#include "formats/data/GameFile.h"
#include "formats/data/GameFiles.h"
#include "formats/levels/Cmi.h"
#include "formats/levels/Dti.h"
#include "game/audio/LevelMusic.h"
#include "game/audio/SoundBank.h"
#include "game/audio/SoundMixer.h"
#include "game/collision/ArenaSpace.h"
#include "game/devtools/DevSession.h"
#include "game/devtools/RideTest.h"
#include "game/devtools/SniperTest.h"
#include "game/devtools/SoakTest.h"
#include "game/run/Cheats.h"
#include "game/run/GameState.h"
#include "game/run/LoadProgress.h"
#include "game/run/Settings.h"
#include "game/hud/HudView.h"
#include "game/hud/Messages.h"
#include "game/level/ArenaSpots.h"
#include "game/level/LevelData.h"
#include "game/level/LevelLight.h"
#include "game/level/MaterialResolver.h"
#include "game/level/TriangleGroups.h"
#include "game/menu/PauseMenu.h"
#include "game/menu/SavePrompt.h"
#include "game/menu/Ui.h"
#include "game/mods/ModCatalog.h"
#include "game/mods/ModImages.h"
#include "game/mods/ModModels.h"
#include "game/objects/QorObject.h"
#include "game/player/Yelt.h"
#include "game/viewer/CutsceneCamera.h"
#include "game/viewer/FollowCamera.h"
#include "game/views/FrameBlend.h"
#include "game/viewer/FreeCamera.h"
#include "game/viewer/LevelObjectViews.h"
#include "game/viewer/LevelStateText.h"
#include "game/viewer/SnapshotRestoreException.h"
#include "game/viewer/ViewerLightSource.h"
#include "game/viewer/ViewerObjectViews.h"
#include "game/views/LevelView.h"
#include "game/views/RendererTarget.h"
#include "runtime/core/Console.h"
#include "runtime/core/Exceptions.h"
#include "runtime/core/Stopwatch.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

#include <cmath>

namespace Qor::Game {

namespace {

// Level numbers from here on select the 1996 demo; Build subtracts 960 for the demo's script file,
// so level 961 loads script number 1.
constexpr std::int32_t FirstBetaLevel = 961;

// Without views of its own the level screen makes the object, effects and rope views.
std::shared_ptr<ILevelObjectViews> OrLevelViews(std::shared_ptr<ILevelObjectViews> views,
                                                const std::shared_ptr<Level::IRenderTarget>& target) {
    // A null pointer means the caller supplied no views. The target is used only for that default.
    return views ? std::move(views) : std::make_shared<ViewerObjectViews>(target);
}

std::shared_ptr<ILevelStateText> OrRuntimeState(std::shared_ptr<ILevelStateText> state) {
    return state ? std::move(state) : std::make_shared<RuntimeLevelState>();
}

} // namespace

// An empty Seams holds two null pointers, so the other constructor picks the default for both.
Viewer::Viewer(Menu::Ui& ui, const ViewerOptions& options, Flow::GameState& state, Flow::LoadProgress& progress)
    : Viewer(ui, options, state, progress, Seams{}) {}

// Members are initialised in the order the class declares them, not in the order of this list.
// m_target is declared before m_objectViews, so it already exists when the default views are made
// from it. Keep that order in the header.
Viewer::Viewer(Menu::Ui& ui, const ViewerOptions& options, Flow::GameState& state, Flow::LoadProgress& progress,
               Seams seams)
    : m_ui(ui), m_options(options), m_state(state), m_renderer(ui.GetRenderer()), m_audio(ui.GetAudio()),
      m_target(std::make_shared<Level::RendererTarget>(ui.GetRenderer())),
      m_stateText(OrRuntimeState(std::move(seams.State))),
      m_objectViews(OrLevelViews(std::move(seams.Views), m_target)) {
    m_paletteSets.max_load_factor(1.0f);
    m_cameraPitch.max_load_factor(1.0f);
    // If Build throws, the constructor fails and ~Viewer does not run; the members already made
    // are then released by their own destructors.
    Build(progress);
}

// The runtime and the player are shared pointers that the accessors hand out, so either may
// outlive this screen. With the hooks taken back, a late event finds nothing to call instead of
// reaching into a destroyed Viewer.
Viewer::~Viewer() {
    // The hooks hold plain references to members; take them back before the members go.
    if (m_runtime) {
        m_runtime->OnShake = nullptr;
        m_runtime->OnGameOver = nullptr;
        m_runtime->OnSequence = nullptr;
        m_runtime->OnArenaVisible = nullptr;
        m_runtime->OnTextureChanged = nullptr;
    }
    if (m_followCamera)
        m_followCamera->ClipSegment = nullptr;
    if (m_player) {
        m_player->OnDied = nullptr;
        // The player is declared before the object views and so is destroyed after them, while the
        // lookup given to it in Build holds a plain pointer to those views. The replacement
        // answers 0 for each state, so a late call still has something to run.
        m_player->AnimationLookup = [](Yelt::Yelt::State) { return 0; };
        if (m_player->inventory)
            m_player->inventory->on_pickup = nullptr;
    }
}

// Makes the session in dependency order: level data, materials and level view, sounds and scripts,
// collision space, player, runtime, HUD, then the views and tools that use them. Most steps read
// members set by earlier ones, so moving a step means checking what it dereferences. The progress
// values only ever rise, from 0.06 to 1.
void Viewer::Build(Flow::LoadProgress& progress) {
    const double loadStart = Qor::Stopwatch::GetSeconds();
    Flow::Settings& settings = m_ui.GetSettings();
    Engine::Platform::Input& input = m_ui.GetInput();
    const std::int32_t number = m_options.Level;

    m_cheats = std::make_shared<Flow::Cheats>(settings, m_state);
    input.ClearHeld();
    if (number >= FirstBetaLevel) {
        if (!m_ui.BetaDemo)
            throw Qor::InvalidOperationException("The 1996 demo wasn't found");
        // From here on a non-null m_betaDemo is the switch for demo behaviour: it selects the
        // source of the level, sounds and scripts, adds the demo's sprites and sets the player's
        // beta_moves. It stays null for ordinary levels.
        m_betaDemo = m_ui.BetaDemo;
    }
    m_level = m_betaDemo ? std::make_shared<Level::LevelData>(*m_betaDemo, number)
                         : std::make_shared<Level::LevelData>(*m_ui.Data, number);
    m_groups = std::make_shared<Level::TriangleGroups>(m_level);
    // Any setting other than Enhanced gives the Original shading. The same flag decides whether
    // mod images, the level light and mod models exist, so those pointers stay null under the
    // Original look and are tested before use.
    const bool enhanced = settings.Graphics == Engine::Render::Shading::Enhanced;
    const Engine::Render::Shading shading = enhanced ? Engine::Render::Shading::Enhanced
                                                     : Engine::Render::Shading::Original;

    // These caches are static and outlast a level, so they are emptied before this level makes any
    // objects.
    Objects::QorObject::ClearCaches();
    // Mods are reloaded before the level's images are asked for here and the enabled model files
    // further down, so both see the same fresh list.
    m_ui.ReloadMods();
    if (enhanced)
        m_modImages = m_ui.LevelModImages(number);

    m_resolver = std::make_shared<Level::MaterialResolver>(*m_target, m_level->Dti, shading, m_modImages);
    progress.Report(0.06f);
    m_resolver->PreloadLevel(*m_level);

    m_levelView = std::make_shared<Level::LevelView>(*m_target, m_level, m_groups, shading, m_resolver);
    progress.Report(0.46f);

    m_soundBank = m_betaDemo ? Audio::SoundBank::LoadBeta(*m_betaDemo, number)
                             : Audio::SoundBank::Load(*m_ui.Data, number, m_level->Arenas);
    m_soundBank->Preload();
    // The mixer looks sounds up through a plain pointer to the bank. The bank is declared before
    // the mixer in the class, so it is destroyed after it and the pointer holds for the mixer's
    // life as a member.
    m_mixer = std::make_shared<Audio::SoundMixer>(
        m_audio, [bank = m_soundBank.get()](const std::string& name) { return bank->Find(name); });

    namespace Files = Formats::GameFiles;
    m_scriptFileName = Files::LevelFile(number, Files::LevelScriptsSuffix);
    m_scriptFile = m_betaDemo ? Formats::BetaDemo::LoadCmi(m_betaDemo->Root(), number - 960)
                              : Formats::ReadGameFile(*m_ui.Data, m_scriptFileName,
                                                      [](const std::string& path) { return Formats::Cmi::Load(path); });

    // Copies any range of arena and sound pairs into the table type LevelMusic takes; it serves
    // both the music and the ambience. If an arena came twice, the later sound would win.
    const auto table = [](const auto& names) {
        Audio::LevelMusic::ArenaSoundTable tracks;
        for (const auto& [arena, sound] : names)
            tracks[arena] = sound;
        return tracks;
    };
    m_music = std::make_shared<Audio::LevelMusic>(*m_mixer, table(m_scriptFile->MusicTracks));
    m_music->SetAmbienceTable(table(m_scriptFile->AmbienceSounds));

    // The renderer belongs to the Ui and outlives the level, so sky, background and area lighting
    // are all set anew here; otherwise the previous level's values would carry over. The area
    // lighting is cleared before LevelLight is built on the same renderer.
    m_renderer.Sky = SkyFor(*m_target, *m_level->Dti);
    m_renderer.Background = Engine::Render::BackgroundMode::Sky;
    m_renderer.AreaLighting.reset();

    if (enhanced)
        m_levelLight = std::make_shared<Level::LevelLight>(m_renderer, *m_level);
    progress.Report(0.55f);

    m_arenaSpace = std::make_shared<Collision::ArenaSpace>();
    // The index matters as well as the arena: FlagsOf(i) must describe Arenas[i], and the space
    // receives the address of the level's own flags. Arenas that are not solid are left out of
    // collision.
    for (std::size_t i = 0; i < m_level->Arenas.size(); ++i) {
        if (m_level->IsSolidArena(m_level->Arenas[i]->Name))
            m_arenaSpace->Add(m_level->Arenas[i], &m_level->FlagsOf(i));
    }

    // The game's sprite archive is loaded for demo levels too; the demo's sprites are then added
    // to that same archive.
    m_sprites = Formats::ReadGameFile(*m_ui.Data, Files::SpriteArchive,
                                      [](const std::string& path) { return Formats::Bni::Load(path); });
    if (m_betaDemo)
        Formats::BetaDemo::AddSprites(m_betaDemo->Root(), m_sprites);
    // The look value of the player's sprite and the effects view: the unlit Enhanced path
    // under the Enhanced look. Views handed in from outside are used as they are.
    const std::int32_t look = ViewerObjectViews::LookFor(enhanced);
    // Null when the views passed in are of another class. Each Make... call below is then skipped,
    // while PrepareBatch and FrameCount still go through the interface.
    auto* ownViews = dynamic_cast<ViewerObjectViews*>(m_objectViews.get());
    if (ownViews)
        Formats::WithGameFile(Files::SpriteArchive, [&] {
            ownViews->MakePlayerSprite(m_sprites, m_level->Dti, look, m_modImages, *m_soundBank);
        });
    progress.Report(0.86f);

    ILevelObjectViews* views = m_objectViews.get();
    m_player = std::make_shared<Yelt::Yelt>(*m_arenaSpace, *m_mixer,
                                            [views](Yelt::Yelt::State s) { return views->FrameCount(s); });
    const Formats::Dti& description = *m_level->Dti;
    // Position and yaw are chosen independently: with At but no Yaw, the player stands exactly at
    // the given point and faces the level's start direction. Only the level's own start position
    // is raised, by 3 units on the third axis.
    m_player->PlaceAt(m_options.At ? *m_options.At : description.StartPosition + Vector3(0, 0, 3.0f),
                      m_options.Yaw ? *m_options.Yaw : description.StartYaw);
    m_player->beta_moves = m_betaDemo != nullptr;

    // With At, the arena holding that point is tried first. Without At, or when the point lies in
    // no arena, the description's start arena is used.
    std::optional<std::string> startArena;
    if (m_options.At)
        startArena = m_arenaSpace->ArenaNameAt(*m_options.At);
    if (!startArena) {
        // The cast turns a negative index into a huge one, so the single comparison rejects both
        // ends of the range. The name then stays empty and Play receives an empty optional.
        const auto index = static_cast<std::size_t>(description.StartArena);
        if (index < description.ArenaInfos.size())
            startArena = description.ArenaInfos[index].Name;
    }
    m_music->Play(startArena);
    m_player->inventory->difficulty = static_cast<std::int32_t>(settings.Difficulty);

    m_runtime = std::make_shared<Scripts::ScriptRuntime>(m_level, m_scriptFile, m_sprites, m_arenaSpace, m_groups,
                                                         m_mixer, m_player, m_options.Soak);
    m_runtime->Option = settings.Gore ? 1 : 0;
    // The strike's used flag comes in from the run state and goes to both the runtime and the
    // statistics; HandBackStrikeFlag carries it the other way.
    m_runtime->AirStrike->used = m_state.StrikeUsed;
    m_runtime->Stats->StrikeUsed = m_state.StrikeUsed;

    m_followCamera = std::make_shared<Yelt::FollowCamera>(m_arenaSpace);
    // The hooks dereference the player, the runtime and the follow camera, so all three must exist
    // by now.
    InstallHooks();
    m_followCamera->PitchOffset = m_options.Look;

    m_hud = Formats::WithGameFile(Files::SpriteArchive, [&] {
        return std::make_shared<Hud::HudView>(*m_target, *m_sprites, m_level->Dti, m_ui.MenuArchive, m_modImages);
    });
    progress.Report(0.89f);
    m_runtime->Messages = m_hud->GetMessages();

    // The fall's result goes first and the snapshot second, so a restored snapshot has the last
    // word where both set the same state. The pending message needs the HUD made above.
    StartWithFallState();
    RestoreSnapshot();
    ShowPendingMessage();

    // Installed after the fall's pickups were handed over, so those cannot post messages through
    // it, and before the items of the Give option. The plain pointer belongs to the HUD's
    // messages, which is why the destructor clears this hook.
    m_player->inventory->on_pickup = [messages = m_hud->GetMessages().get()](const std::string& name) {
        messages->Add(name, 1, MessageSeconds);
    };
    for (const std::string& item : m_options.Give)
        m_player->GiveItem(item);
    m_runtime->OnArenaVisible = [view = m_levelView.get()](const std::string& arena) { view->ShowArena(arena); };

    // Mod models exist only under the Enhanced look, for the script file's templates, then the
    // arenas' models.
    std::shared_ptr<Mods::ModModels> modModels;
    if (enhanced && m_ui.Mods) {
        std::vector<Scripts::ScriptRuntime::ModelPtr> models = m_runtime->ListTemplates();
        for (const auto& arena : m_level->Arenas) {
            for (const auto& [name, model] : arena->Models)
                models.push_back(model);
        }
        modModels = Mods::ModModels::Load(m_ui.Mods->EnabledFiles(settings), number, models);
    }
    // The object view has to exist before PrepareObjectBatches passes models to it, and it takes
    // the mod models, so it comes between the two.
    if (ownViews)
        ownViews->MakeObjectView(m_resolver, modModels);
    m_runtime->Preload();
    PrepareObjectBatches();
    if (ownViews)
        ownViews->MakeEffectsView(m_resolver, m_level, look);
    m_runtime->OnTextureChanged = [this](const Formats::Texture& texture) { ShowStampedTexture(texture); };
    if (ownViews) {
        ownViews->MakeRopeView(m_level);
        // The sniper view works with the HUD's own overlay, so both share one object and the HUD
        // must be made first.
        ownViews->MakeSniperView(m_level, m_hud->Sniper());
    }

    m_sniperTest = std::make_shared<SniperTest>(m_options);
    m_rideTest = std::make_shared<RideTest>(m_options);
    if (m_options.Soak)
        m_soakTest = std::make_shared<SoakTest>(*m_level, *m_arenaSpace, m_options.Tour, m_options.Wait);

    m_cutsceneCamera = std::make_shared<CutsceneCamera>();
    m_freeCamera = std::make_shared<FreeCamera>();
    m_freeCamera->Pitch = m_options.Pitch;
    m_flying = m_options.Fly;

    m_pauseMenu = std::make_shared<Menu::PauseMenu>(
        m_ui, Menu::QuickSaveHooks{[this] { QuickSave(); }, [this] { QuickLoad(); },
                                   [this] { return QuickSaveExists(); }});

    Say(fmt::format("Level {}: {} arenas, {} triangles, {} outlines, loaded in {} ms", number,
                    m_level->Arenas.size(), m_levelView->TriangleCount, m_levelView->OutlineCount,
                    static_cast<std::int64_t>((Qor::Stopwatch::GetSeconds() - loadStart) * 1000.0)));

    const auto mods = m_ui.Mods ? m_ui.Mods->EnabledMods(settings) : std::vector<Mods::ModInfo>{};
    // Mod images exist only under the Enhanced look, so with the Original look the report stays
    // empty even when mods are enabled.
    if (!mods.empty() && m_modImages) {
        m_modsReport.Mods = static_cast<std::int32_t>(mods.size());
        m_modsReport.Images = m_modImages->Replaced();
        if (modModels)
            m_modsReport.Models = modModels->Names;
        // The shift by 20 divides bytes by 1,048,576 and drops the remainder: 5,500,000 bytes
        // print as 5 MB.
        Say(fmt::format("Mods: {}; textures {} of {}, colour textures {} MB", m_modsReport.Summary(),
                        m_resolver->ModImagesApplied, m_resolver->ModImagesTried.size(),
                        m_renderer.TextureArrayBytes() >> 20));
    }
    // Comes after the report has read Replaced() and after the views were made from these images;
    // Build does not use them again.
    if (m_modImages)
        m_modImages->ReleaseDecoded();

    m_captureMode = m_options.Screenshot.has_value() || m_options.Frames.has_value();
    // Frame blending is on in normal play. In a capture it is on only when Fps is set, so a plain
    // screenshot run gets 0.
    m_blendEnabled = m_captureMode ? (m_options.Fps ? 1 : 0) : 1;
    m_frameBlend = std::make_shared<FrameBlend>(m_blendEnabled != 0);
    m_ui.GetWindow().SetLookMode(m_captureMode ? 0 : 1);

    // Made after the mods report is filled in, since the report is one of its arguments. Saving
    // goes back through SaveToSlot on this screen.
    m_levelCommands = std::make_shared<DevTools::LevelCommands>(
        m_modsReport, *m_level, *m_player, *m_runtime, *m_arenaSpace,
        [this](const std::string& slot) { return SaveToSlot(slot); });
    // Cheats switched on in a menu or an earlier level hold in this one.
    if (m_ui.Dev) {
        m_levelCommands->SetGod(m_ui.Dev->God);
        m_levelCommands->SetNoclip(m_ui.Dev->Noclip);
        m_levelCommands->SetOneHit(m_ui.Dev->OneHit);
    }

    if (m_levelLight)
        m_lightSource = std::make_shared<ViewerLightSource>(*m_runtime, *m_player);
    // Last of the placements: a start arena named in the run state overrides both the position set
    // at the player's creation and one restored from a snapshot. The hooks are all in place by
    // then.
    PlaceAtStartArena();
    progress.Report(1.0f);
}

void Viewer::InstallHooks() {
    // The clip hook and the shake hook hold plain references: the runtime and the follow camera
    // belong to this screen and must not keep each other alive after it.
    m_followCamera->ClipSegment = [runtime = m_runtime.get()](Vector3 from, Vector3 to) {
        return runtime->ClipToObjects(from, to);
    };
    m_runtime->OnShake = [camera = m_followCamera.get()](float amount) {
        // IEEE maximum: a NaN on either side is kept, +0 counts above -0.
        const float current = camera->ShakeAmount;
        // Shakes do not add up; the stronger one stays. With 0.5 current, a shake of 0.3 changes
        // nothing and one of 0.8 replaces it. The NaN test comes first because comparisons with
        // NaN are false and would silently drop a NaN amount.
        if (std::isnan(current) || std::isnan(amount))
            camera->ShakeAmount = std::isnan(current) ? current : amount;
        else if (amount > current || (amount == current && !std::signbit(amount)))
            camera->ShakeAmount = amount;
    };
    m_player->OnDied = [this] { YeltDied(); };
    m_runtime->OnGameOver = [this](Scripts::ScriptRuntime::GameOver value) { LevelOver(value); };
    // Takes effect in m_result at once, as a death does, whereas LevelOver only sets a pending
    // end.
    m_runtime->OnSequence = [this] { m_result = static_cast<std::int32_t>(Flow::Event::EndMovie); };
}

std::optional<Engine::Render::SkySettings> Viewer::SkyFor(Level::IRenderTarget& target,
                                                          const Formats::Dti& description) {
    // A description without a panorama has no sky; the background colour shows instead.
    if (!description.Sky || description.Sky->Pixels.empty())
        return std::nullopt;
    Engine::Render::SkySettings sky;
    // The pixels are uploaded as palette indices; their colours come from the palette texture made
    // below.
    const auto upload = [&target](const Formats::Texture& image) {
        return target.CreateIndexTexture(image.Width, image.Height, image.Pixels);
    };
    if (description.Sky) {
        sky.SkyTexture = upload(*description.Sky);
        // The mirror gets a texture of its own only if it has pixels and they differ from the
        // sky's. Otherwise both fields hold the same texture, which saves a second upload.
        sky.MirrorTexture = description.MirrorSky && !description.MirrorSky->Pixels.empty() &&
                                    description.MirrorSky->Pixels != description.Sky->Pixels
                                ? upload(*description.MirrorSky)
                                : sky.SkyTexture;
        sky.PanoramaHeight = static_cast<float>(description.Sky->Height);
    }
    if (description.Palette)
        sky.PaletteTexture = target.CreatePaletteTexture(description.Palette->Colours);
    sky.WrapWidth = static_cast<float>(description.WrapWidth);
    sky.HorizonRow = static_cast<float>(description.HorizonRow);
    sky.PanoramaOffset = static_cast<float>(description.PanoramaOffset);
    sky.TopColour = description.TopColour;
    sky.BottomColour = description.BottomColour;
    sky.Sampling = 0;
    return sky;
}

void Viewer::StartWithFallState() {
    if (!m_state.FallResult)
        return;
    const Flow::FallResult fall = std::move(*m_state.FallResult);
    // Moving the value out leaves the optional engaged, so without this reset the next level built
    // from the same run state would apply the fall again. The snapshot, message and start arena
    // are consumed the same way.
    m_state.FallResult.reset();
    for (const std::string& pickup : fall.Pickups)
        m_player->GiveItem(pickup);
    // Set after the pickups, so the fall's health stands whatever GiveItem did to it. Negative
    // values become 0: -5 gives 0, 40 stays 40, while the line below prints the unclamped number.
    m_player->health = fall.Health > 0 ? fall.Health : 0;
    Say(fmt::format("Level starts with the fall's health {} and pickups {}", fall.Health,
                    fmt::join(fall.Pickups, ",")));
}

void Viewer::RestoreSnapshot() {
    if (!m_state.Snapshot)
        return;
    const std::string text = std::move(*m_state.Snapshot);
    // Cleared before the restore is tried, so a snapshot that fails is not tried again by the next
    // level.
    m_state.Snapshot.reset();
    std::string restored;
    try {
        m_stateText->Restore(*m_runtime, text);
        // The state is saved again after restoring, so the printed hash describes what the runtime
        // now holds and not the text that came in.
        restored = m_stateText->Save(*m_runtime);
    } catch (const std::exception& error) {
        // A failure in either the restore or the second save leaves as this one type, so a caller
        // can tell a bad snapshot from other load errors. Only the message text is carried over.
        throw SnapshotRestoreException(error.what());
    }
    Say(fmt::format("restored hash {}, objects {}", StateHash(restored), m_runtime->Objects.size()));
}

void Viewer::ShowPendingMessage() {
    if (!m_state.Message)
        return;
    const std::string text = std::move(*m_state.Message);
    m_state.Message.reset();
    ShowMessage(text);
}

void Viewer::ShowMessage(const std::string& text) {
    m_hud->GetMessages()->AddText(text, SystemMessage, MessageSeconds);
    Say(text);
}

void Viewer::PlaceAtStartArena() {
    if (!m_state.StartArena)
        return;
    const std::string name = std::move(*m_state.StartArena);
    m_state.StartArena.reset();
    // The player keeps the current yaw. An arena without a spot leaves the player where Build had
    // put them and is only reported.
    if (const auto spot = Level::FindArenaSpot(*m_level, *m_arenaSpace, name))
        m_runtime->TeleportPlayer(name, *spot, m_player->yaw);
    else
        Say(fmt::format("No arena {}", name));
}

// Prepares models ahead of the first frame, each with the palettes of the arena it is listed under
// or its object is in. Entries without a model are skipped, and a model found in both loops is
// passed twice.
void Viewer::PrepareObjectBatches() {
    for (const auto& arena : m_level->Arenas) {
        const Level::PaletteSet& palettes = PaletteSetFor(arena->Name);
        for (const auto& [name, model] : arena->Models) {
            if (model)
                m_objectViews->PrepareBatch(*model, palettes);
        }
    }
    for (const auto& object : m_runtime->Objects) {
        if (object->Model)
            m_objectViews->PrepareBatch(*object->Model, PaletteSetFor(object->Arena));
    }
}

const Level::PaletteSet& Viewer::PaletteSetFor(const std::string& arena) {
    if (const auto found = m_paletteSets.find(arena); found != m_paletteSets.end())
        return found->second;
    // The returned reference stays valid when later arenas are added, because an unordered_map
    // does not move its elements when it grows. Erasing or clearing entries would break callers
    // that hold one.
    return m_paletteSets.emplace(arena, Level::PaletteSet::For(*m_level, arena)).first->second;
}

void Viewer::YeltDied() {
    Say("Yelt died");
    m_state.Level = m_level->Level;
    m_state.Deaths += 1;
    // The run state outlives this screen, so the strike flag has to be written back before the
    // level is left.
    HandBackStrikeFlag();
    m_result = static_cast<std::int32_t>(Flow::Event::PlayerDied);
}

void Viewer::ShowStampedTexture(const Formats::Texture& copy) {
    // The level draws the original texture; its first stamped copy takes over the original's
    // index texture, which every later stamp rewrites.
    if (!m_resolver->TextureLayers.contains(&copy)) {
        // The table runs from original to copy, so the original is found by comparing addresses
        // over the whole table. This happens only until the copy has a layer; later stamps go
        // straight to the upload.
        for (const auto& [original, stamped] : m_runtime->StampedTextures) {
            if (stamped.get() == &copy)
                m_resolver->AdoptCopy(copy, *original);
        }
    }
    m_resolver->Reupload(copy);
}

void Viewer::HandBackStrikeFlag() {
    m_state.StrikeUsed = m_runtime->AirStrike->used;
    m_runtime->Stats->StrikeUsed = m_state.StrikeUsed;
}

// Leaves m_result alone and stores the event with its number, 5.0 for Ended and 0.5 for any other
// value. A second call replaces the pending pair.
void Viewer::LevelOver(Scripts::ScriptRuntime::GameOver value) {
    m_pendingEnd = value == Scripts::ScriptRuntime::GameOver::Ended
                       ? std::pair{static_cast<std::int32_t>(Flow::Event::LevelEnded), 5.0f}
                       : std::pair{static_cast<std::int32_t>(Flow::Event::LevelFinished), 0.5f};
}

std::shared_ptr<Scripts::GameStats> Viewer::GameStats() const { return m_runtime->Stats; }
std::int32_t Viewer::YeltHealth() const { return m_player->health; }
std::shared_ptr<DevTools::LevelCommands> Viewer::LevelTarget() const { return m_levelCommands; }

bool Viewer::StartCommandReady() const {
    // Both conditions must hold: with a Delay of 2 nothing is ready before level time 2, and with
    // a Delay of 0 it still waits until the runtime has a current arena.
    return m_levelTime >= m_options.Delay && !m_runtime->CurrentArena.empty();
}

void Viewer::Say(const std::string& line) const { Qor::Console::WriteLine(line); }

} // namespace Qor::Game
