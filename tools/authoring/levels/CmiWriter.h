#pragma once
// Builds CMI script containers from the layout: a header (20 bytes in the release, 4 in the beta
// demo), then four name tables (object scripts, templates, spawn scripts, arenas), each an int32
// count of entries made of a length-prefixed name and an int32 offset counted from file position
// 4 (0 for none), then the records the offsets name. A release arena record holds the arena's
// name and music track (both length-prefixed) and the offset of its controller script; a beta
// one holds the music track and the ambience loop only.

#include "tools/authoring/io/ByteWriter.h"
#include "tools/authoring/geometry/ModelWriter.h"

#include "runtime/math/Vector3.h"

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
    ByteWriter::Bytes Controller; // release only; none: the stored offset is 0
    std::string Ambience{};       // beta only
};

struct CmiFile {
    std::vector<CmiScript> ObjectScripts;
    std::vector<CmiTemplate> Templates;
    std::vector<CmiScript> SpawnScripts;
    std::vector<CmiArena> Arenas;
    // Data that only positions reach (beta path records, beta animations), written last.
    std::vector<ByteWriter::Bytes> Records{};
    bool Beta = false;
};

// The records follow the tables in table order: scripts and models, then the arena records,
// then the controller scripts, then Records, each at a position that is a multiple of 4.
ByteWriter::Bytes BuildCmi(const CmiFile& file);
// The file positions BuildCmi gives Records, in order. They depend on the sizes of the other
// records only, so code that names them can be assembled after a first pass with stand-ins.
std::vector<std::int32_t> CmiRecordPositions(const CmiFile& file);

// A beta path record: the point count, the first point, then the steps to each later point.
ByteWriter::Bytes BetaPathRecord(const std::vector<Vector3>& points);

} // namespace Qor::Authoring
