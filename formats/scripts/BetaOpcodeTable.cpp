/*
 * Turns one list of beta opcode rows into the map in which opcodes are looked up, and keeps a
 * separate short list of the opcodes after which a script does not run on to the next instruction.
 * BetaOpcodes walks the rows once, parses the text of each operand kind and stores the result
 * under the beta opcode, beside the dispatch id. Both tables are function-local statics, filled on
 * first use and then handed out by const reference.
 */
#include "formats/scripts/BetaOpcodeTable.h"

#include <algorithm>

namespace Qor::Formats::Scripts {
namespace {

struct BetaRow {
    std::int32_t Opcode;
    // Equal to the opcode except in six rows: 41 and 90 both become 300 (kBetaIgnore), 5 becomes
    // 305, 28 becomes 328, and 240 and 241 become 252 and 253, the release table's gosub and
    // return.
    std::int32_t DispatchId;
    std::vector<std::string> Kinds;
};

const std::vector<BetaRow>& BetaRows() {
    // A layout can differ from the release one even where the dispatch id is a release opcode: 92
    // takes a u8 and an action here, but a u16 and an action there.
    static const std::vector<BetaRow> rows{
        {1, 1, {}},
        {3, 3, {"data32"}},
        {5, 305, {"action"}},
        {6, 6, {}},
        {8, 8, {"s16"}},
        {9, 9, {}},
        {10, 10, {"pstr", "u8", "action"}},
        {11, 11, {"u8"}},
        {12, 12, {"repeat:code32"}},
        {13, 13, {"action"}},
        {14, 14, {"u16", "u8", "action"}},
        {15, 15, {}},
        {16, 16, {"u16"}},
        {17, 17, {"action"}},
        {18, 18, {"f32", "action"}},
        {19, 19, {}},
        {20, 20, {}},
        {21, 21, {}},
        {22, 22, {"action"}},
        {23, 23, {}},
        {24, 24, {"u8", "pstr"}},
        {25, 25, {"pstr"}},
        {26, 26, {"pstr"}},
        {27, 27, {"action"}},
        {28, 328, {"action"}},
        {29, 29, {"u8", "pstr", "code32"}},
        {31, 31, {"repeat:pstr"}},
        {32, 32, {"repeat:pstr"}},
        {34, 34, {"action"}},
        {35, 35, {"u8"}},
        {36, 36, {"u8"}},
        {37, 37, {"action"}},
        {38, 38, {"cond", "action"}},
        {39, 39, {"value"}},
        {40, 40, {"value"}},
        {41, 300, {}},
        {42, 42, {"pstr", "action"}},
        {43, 43, {"f32", "f32"}},
        {44, 44, {"action"}},
        {45, 45, {"cond", "action"}},
        {46, 46, {"action"}},
        {47, 47, {"f32", "action"}},
        {48, 48, {"f32", "action"}},
        {49, 49, {"u8", "action"}},
        {50, 50, {"value"}},
        {51, 51, {"value"}},
        {52, 52, {"value"}},
        {53, 53, {"value"}},
        {54, 54, {"cond", "action"}},
        {57, 57, {"u16", "u8", "action"}},
        {58, 58, {"value"}},
        {59, 59, {"data32"}},
        {60, 60, {}},
        {62, 62, {"cond", "action"}},
        {63, 63, {"u8"}},
        {64, 64, {"value"}},
        {65, 65, {"u8", "u8", "f32"}},
        {66, 66, {"u8", "u8", "f32"}},
        {67, 67, {"u8", "u8", "cond", "action"}},
        {68, 68, {"u8", "u8"}},
        {69, 69, {"u8", "u8"}},
        {70, 70, {"u8", "u8"}},
        {71, 71, {"u8", "u8", "action"}},
        {72, 72, {"u8", "u8", "action"}},
        {73, 73, {"u8"}},
        {74, 74, {"u8", "u8", "pstr"}},
        {75, 75, {}},
        {76, 76, {"code32"}},
        {77, 77, {"pstr"}},
        {78, 78, {"f32", "f32", "f32"}},
        {79, 79, {"f32", "f32", "f32"}},
        {80, 80, {"f32", "f32", "f32"}},
        {81, 81, {"value"}},
        {82, 82, {"value"}},
        {83, 83, {"value"}},
        {84, 84, {"value"}},
        {85, 85, {"u8"}},
        {86, 86, {"f32", "f32", "f32", "pstr", "code32"}},
        {87, 87, {"u16", "u16", "u8", "action"}},
        {88, 88, {"u8"}},
        {89, 89, {"pstr"}},
        {90, 300, {"pstr", "u8"}},
        {91, 91, {"value"}},
        {92, 92, {"u8", "action"}},
        {128, 128, {"pstr", "u8", "u8"}},
        {129, 129, {"repeat:pstr"}},
        {130, 130, {}},
        {131, 131, {"u8"}},
        {240, 252, {"repeat:code32"}},
        {241, 253, {}},
    };
    return rows;
}

} // namespace

const std::vector<std::int32_t>& BetaStopOpcodes() {
    // These are beta opcodes, not dispatch ids: 241 is listed, its dispatch id 253 is not. 255 has
    // no row, so BetaOpcodes holds no entry for it.
    static const std::vector<std::int32_t> stops{255, 9, 12, 241};
    return stops;
}

bool IsBetaStopOpcode(std::int32_t opcode) {
    const auto& stops = BetaStopOpcodes();
    return std::find(stops.begin(), stops.end(), opcode) != stops.end();
}

const std::map<std::int32_t, BetaOpcode>& BetaOpcodes() {
    static const std::map<std::int32_t, BetaOpcode> table = [] {
        std::map<std::int32_t, BetaOpcode> m;
        for (const auto& row : BetaRows()) {
            BetaOpcode entry;
            entry.Kinds = row.Kinds;
            entry.DispatchId = row.DispatchId;
            for (const auto& kind : row.Kinds) {
                // Keeps Layout parallel to Kinds: element i of both describes the same operand,
                // and opcode 10 gets three of each.
                entry.Layout.push_back(ParseOperandKind(kind));
            }
            // Keyed by beta opcode, so 41 and 90 stay separate entries although they share id 300.
            m.emplace(row.Opcode, std::move(entry));
        }
        return m;
    }();
    return table;
}

// Built before the program's entry runs: the stop list first, then the table.
[[maybe_unused]] const bool kBetaTablesBuilt = (BetaStopOpcodes(), BetaOpcodes(), true);

} // namespace Qor::Formats::Scripts
