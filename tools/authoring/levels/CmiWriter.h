#pragma once
// Builds release CMI script containers from the layout: 20 header bytes, then four name tables
// (object scripts, templates, spawn scripts, arenas), each an int32 count of entries made of a
// length-prefixed name and an int32 offset counted from file position 4 (0 for none), then the
// records the offsets name. An arena record holds the arena's name and music track (both
// length-prefixed) and the offset of its controller script.

#include "tools/authoring/io/ByteWriter.h"
#include "tools/authoring/geometry/ModelWriter.h"

#include <optional>
#include <string>
#include <vector>

namespace Qor::Authoring {

struct CmiScript {
    std::string Name;
    ByteWriter::Bytes Code; // none: the stored offset is 0
};

struct CmiTemplate {
    std::string Name;
    std::optional<ModelFixture> Model; // none: the stored offset is 0
};

struct CmiArena {
    std::string Name;
    std::string Music;
    ByteWriter::Bytes Controller; // none: the stored offset is 0
};

struct CmiFile {
    std::vector<CmiScript> ObjectScripts;
    std::vector<CmiTemplate> Templates;
    std::vector<CmiScript> SpawnScripts;
    std::vector<CmiArena> Arenas;
};

// The records follow the tables in table order: scripts and models, then the arena records,
// then the controller scripts.
ByteWriter::Bytes BuildCmi(const CmiFile& file);

} // namespace Qor::Authoring
