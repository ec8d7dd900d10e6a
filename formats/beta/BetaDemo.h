#pragma once
// The located folder of the game's 1996 beta demo, its plain-text files, and the conversion of
// its three levels into the release's structures.
//
// The folder is held as one root path, spelled as the search found it; every file name is
// relative to it and resolved without regard to case. A missing beta file reads as empty bytes
// or empty text, never as an error. Names that come out of the beta's own text files stay
// inside the folder: a relative name that is absolute or has a ".." component reads as missing.
//
// Beta readers take the beta level number: the game level minus 960 (1, 3 or 6). Malformed
// text lines fail with std::out_of_range "vector"; unparsable numbers read as 0.

#include "formats/levels/Dti.h"
#include "formats/pictures/Palette.h"
#include "runtime/io/Bytes.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Qor::Formats {

class Arena;
class Bni;
class Cmi;
class Mto;
class QorData;
class Sni;
class TextureArchive;

class BetaDemo {
public:
    // A developer teleport point: an arena name and a position in it.
    struct Teleport {
        std::string Name;
        Vector3 Position;
    };

    using TokenLine = std::vector<std::string>;

    explicit BetaDemo(std::string root) : m_root(std::move(root)) {}

    const std::string& Root() const { return m_root; }

    // --- The folder -----------------------------------------------------------------------

    // The first candidate folder that holds the beta demo, or nothing. Reports nothing.
    static std::shared_ptr<const BetaDemo> Locate(const std::shared_ptr<const QorData>& data);
    // The folders Locate tests, in order: QOR_BETA_DIR, the paths file's "beta" value, then for
    // the data folder and the program folder each fixed folder name beside and above them.
    static std::vector<std::string> CandidateFolders(const std::shared_ptr<const QorData>& data);
    // True when the folder's level-1 set file resolves to an existing regular file.
    static bool HoldsBetaDemo(std::string_view folder);

    // The resolved full path of a relative name; it need not exist.
    static std::string GetPath(std::string_view root, std::string_view relative);
    // False for a name that is absolute or has a ".." or drive component.
    static bool StaysInsideFolder(std::string_view relative);
    // The file's bytes; empty when it is missing or the name leaves the folder.
    static ByteVector ReadBytes(std::string_view root, std::string_view relative);
    // The file's bytes as text of the same length, bytes of 0x80 and above as "?".
    static std::string ReadText(std::string_view root, std::string_view relative);

    // "TRAVERSE/LEVEL{n}/".
    static std::string LevelFolder(std::int32_t level);
    // The number of a level's loading picture: 1, 2 and 3 for the levels 1, 3 and 6, else 0.
    static std::int32_t ScreenNumber(std::int32_t level);
    // The loading picture (768 bytes of colours, then the picture); empty when missing.
    static ByteVector ReadScreen(std::string_view root, std::int32_t level);

    // --- Text files ---------------------------------------------------------------------

    // Lines split at line feeds, cut at ";", split at spaces, tabs and carriage returns; lines
    // without tokens are dropped.
    static std::vector<TokenLine> Tokenize(std::string_view text);
    // The token as a float; 0 when it does not parse.
    static float ParseNumber(std::string_view token);
    // Toward zero, NaN as 0, clamped to the int32 range.
    static std::int32_t ToInt32(float value);
    // Toward zero, NaN and values not above 0 as 0, clamped to the uint32 range.
    static std::uint32_t ToUInt32(float value);

    // An empty description with the set file's start, sky colours and special colours.
    static std::shared_ptr<Dti> CreateDti(std::string_view setText);
    // The arena names of an arena list, upper-cased, in file order.
    static std::vector<std::string> ParseCon(std::string_view conText);
    static std::vector<std::string> ReadCon(std::string_view root, std::int32_t level);
    // One arena's spots, in line order; ASHOW names are looked up in the level's arena names.
    static std::vector<Dti::Spot> ParseHot(std::string_view hotText, const std::vector<std::string>& arenaNames);
    static std::vector<Teleport> ParseTeleports(std::string_view text);
    static std::vector<Teleport> ReadTeleports(std::string_view root);

    // Every pixel translated to the target index nearest in red, green and blue to its source
    // colour (alpha ignored; the lowest index wins a tie).
    static ByteVector RemapPalette(ByteSpan pixels, const Palette& source, const Palette& target);

    // --- Level conversion ---------------------------------------------------------------

    // The level description: set file, level palette, sky panorama and every arena's spots.
    static std::shared_ptr<const Dti> LoadLevelSet(std::string_view root, std::int32_t level);
    // The level's full arenas with their texture tables and colours, in arena-list order.
    static std::shared_ptr<Mto> LoadArenas(std::string_view root, std::int32_t level);
    // An arena's geometry from its BSP file; nothing when the file is missing or empty.
    static std::shared_ptr<Arena> ReadBsp(std::string_view root, std::int32_t level, const std::string& name);
    // True for a name that begins with "C": an arena used only for collision.
    static bool IsCollisionArenaName(std::string_view name);
    // The collision-only arenas that have a BSP file, in arena-list order.
    static std::vector<std::shared_ptr<const Arena>> LoadCollisionArenas(std::string_view root, std::int32_t level);
    // Collision tree nodes whose triangle ranges or children do not fit the arena, or whose
    // triangles stray more than 0.1 from the node's plane.
    static std::int32_t CountBadNodes(const Arena& arena);
    // The level's texture archive plus the loose animated textures it lacks.
    static std::shared_ptr<const TextureArchive> LoadTextures(std::string_view root, std::int32_t level);
    // Single-frame textures named BOLT or BULLET get index 16 in place of index 0.
    static void PatchProjectileTextures(TextureArchive& archive);
    // The sound archives present, in the order traverse, level, objects.
    static std::vector<std::shared_ptr<Sni>> LoadSounds(std::string_view root, std::int32_t level);
    // Puts the beta's sprite files that exist into the sprite archive, replacing same-named entries.
    static void AddSprites(std::string_view root, const std::shared_ptr<Bni>& sprites);
    // The level's script container in the beta layout.
    static std::shared_ptr<Cmi> LoadCmi(std::string_view root, std::int32_t level);

private:
    std::string m_root;
};

} // namespace Qor::Formats
