/*
 * Describes the release script opcodes in one list of rows and derives each look-up form from it:
 * a map of names, a map of operand kinds as text, and an array of parsed layouts indexed by
 * opcode. Each form is a function-local static, built by one walk over the rows on first use and
 * then returned by reference, so later calls parse and copy nothing. The stop opcodes are kept
 * apart from the rows, once as a set and once as a switch, and those two must be changed together.
 */
#include "formats/scripts/OpcodeTable.h"

#include <array>

namespace Qor::Formats::Scripts {
namespace {

// One line of the source list. A change to a row reaches the names, the textual kinds and the
// parsed layouts alike, because all three are built from it; whether the opcode ends a run of
// instructions is not recorded here and has to be set in StopOpcodes and IsStopOpcode.
struct ReleaseRow {
    // Must lie between 0 and 255, and be used by one row only: Compiled uses it as an index into
    // arrays of 256 without checking it.
    std::int32_t Opcode;
    // Points to a string literal, which lives as long as the program; OpcodeNames makes its own
    // std::string from it.
    const char* Name;
    // One text per operand description, in operand order, each later handed whole to
    // ParseOperandKind. "repeat:u8,code32" of opcode 94 is therefore a single element, comma
    // included. An empty list means a known opcode without operands, which is not the same as an
    // opcode without a row.
    std::vector<std::string> Kinds;
};

// Every release opcode with its name and operand layout, in opcode order.
const std::vector<ReleaseRow>& ReleaseRows() {
    // The numbers have gaps: 7, 30 and 141 have no row, nor do 0, 254 and 255. A row's place in
    // the list therefore does not give its opcode (opcode 8 is the seventh row), and users must
    // read the Opcode field instead of counting.
    static const std::vector<ReleaseRow> rows{
        {1, "set_restart", {}},
        {2, "follow_path", {"data32", "u8", "u8", "u16", "u8", "op2_origin"}},
        {3, "anim_once", {"data32"}},
        {4, "command_objects", {"u8", "op4_command_args", "u8", "op4_selector_args"}},
        {5, "raise_573_91c", {"f32"}},
        {6, "move_to_target", {}},
        {8, "set_yaw", {"s16"}},
        {9, "stop_script", {}},
        {10, "if_count_objects", {"pstr", "u8", "action"}},
        {11, "set_priority", {"u8"}},
        {12, "goto", {"repeat:code32"}},
        {13, "if_cheat_key", {"action"}},
        {14, "if_sees_yelt", {"u16", "u8", "action"}},
        {15, "alarm", {}},
        {16, "set_health", {"u16"}},
        {17, "if_anim_done", {"action"}},
        {18, "if_timer", {"f32", "action"}},
        {19, "anim_mark_ended", {}},
        {20, "stop_path", {}},
        {21, "path_stop_at", {"s32"}},
        {22, "if_hit", {"action"}},
        {23, "set_flag148_1", {"u8"}},
        {24, "set_id_and_name", {"u8", "pstr"}},
        {25, "set_string154", {"pstr"}},
        {26, "set_string150", {"pstr"}},
        {27, "if_alarm", {"action"}},
        {28, "bomb_follow_path", {"data32"}},
        {29, "spawn_chain", {"u8", "pstr", "code32"}},
        {31, "set_parts_mask", {"repeat:pstr"}},
        {32, "clear_parts_mask", {"repeat:pstr"}},
        {33, "if_path_frame", {"u32", "action"}},
        {34, "if_no_leader", {"action"}},
        {35, "set_flag148_4", {"u8"}},
        {36, "set_flag148_2", {"u8"}},
        {37, "if_flag14c_2", {"action"}},
        {38, "if_vel_z", {"cond", "action"}},
        {39, "push_forward", {"value"}},
        {40, "turn_yaw", {"value"}},
        {41, "set_targetable", {"u8"}},
        {42, "if_hit_part", {"op42_part", "action"}},
        {43, "move_near_target", {"f32", "f32"}},
        {44, "if_move_done", {"action"}},
        {45, "if_target_dist", {"cond", "action"}},
        {46, "find_cover_spot", {"action"}},
        {47, "if_chance", {"f32", "action"}},
        {48, "if_chance_per_second", {"f32", "action"}},
        {49, "release_children", {"u8", "action"}},
        {50, "set_max_speed", {"value"}},
        {51, "set_accel", {"value"}},
        {52, "set_decel", {"value"}},
        {53, "set_speed", {"value"}},
        {54, "if_dest_dist", {"cond", "action"}},
        {55, "set_gravity", {"value"}},
        {56, "add_health", {"s16"}},
        {57, "if_not_sees_yelt", {"u16", "u8", "action"}},
        {58, "anim_fps", {"value"}},
        {59, "anim_loop", {"data32"}},
        {60, "face_target", {}},
        {61, "fire", {"op61_origin", "pstr", "code32"}},
        {62, "if_target_angle", {"cond", "action"}},
        {63, "set_flag148_10_inv", {"u8"}},
        {64, "wait", {"value"}},
        {65, "set_var", {"u8", "u8", "f32"}},
        {66, "add_var", {"u8", "u8", "f32"}},
        {67, "if_var", {"u8", "u8", "cond", "action"}},
        {68, "set_flag", {"u8", "u8"}},
        {69, "clear_flag", {"u8", "u8"}},
        {70, "toggle_flag", {"u8", "u8"}},
        {71, "if_flag_set", {"u8", "u8", "action"}},
        {72, "if_flag_clear", {"u8", "u8", "action"}},
        {73, "set_obey_level", {"u8"}},
        {74, "attach_to", {"u8", "u8", "pstr"}},
        {75, "stop_motion", {}},
        {76, "set_death_script", {"code32"}},
        {77, "debug_msg", {"u8", "pstr"}},
        {78, "move_to", {"f32", "f32", "f32"}},
        {79, "set_pos", {"f32", "f32", "f32"}},
        {80, "add_vel_local", {"f32", "f32", "f32"}},
        {81, "push_hit_dir", {"u8", "value"}},
        {82, "set_friction", {"value"}},
        {83, "set_scale", {"op83_args"}},
        {84, "set_height_offset", {"value"}},
        {85, "set_rolling", {"u8"}},
        {86, "spawn", {"f32", "f32", "f32", "pstr", "code32"}},
        {87, "if_yelt_looks_at_me", {"u16", "u16", "u8", "action"}},
        {88, "set_move_x", {"u8"}},
        {89, "play_sound", {"u8", "op89_position", "pstr"}},
        {90, "model_texture_frame", {"pstr", "f32"}},
        {91, "set_path_speed", {"value"}},
        {92, "if_anim_frame", {"u16", "action"}},
        {93, "accel_toward_point", {"f32", "f32", "f32", "f32"}},
        {94, "goto_weighted", {"repeat:u8,code32"}},
        {95, "gosub_weighted", {"repeat:u8,code32"}},
        {96, "if_yelt_in_rect", {"f32", "f32", "f32", "f32", "action"}},
        {97, "set_banking", {"u8"}},
        {98, "group_set_state", {"u8", "u8"}},
        {99, "group_on_hit", {"u8", "u8", "code32"}},
        {100, "arena_show", {"pstr"}},
        {101, "aim_target", {}},
        {102, "if_path_done", {"action"}},
        {103, "if_yelt_in_box", {"f32", "f32", "f32", "f32", "f32", "f32", "action"}},
        {104, "aim_target_inaccurate", {"f32"}},
        {105, "turn_to_target_offset3d", {"f32", "f32", "f32", "f32", "f32"}},
        {106, "set_302", {"f32"}},
        {107, "set_loop_sound", {"pstr"}},
        {108, "if_touching_yelt", {"action"}},
        {109, "hurt_yelt", {"u8"}},
        {110, "delete_self", {}},
        {111, "set_instance", {"u32"}},
        {112, "teleport_player", {"pstr", "f32", "f32", "f32", "f32"}},
        {113, "spawn_relative", {"f32", "f32", "f32", "pstr", "code32"}},
        {114, "if_player_on_me", {"action"}},
        {115, "if_wall", {"f32", "f32", "action"}},
        {116, "flags_set", {"u32"}},
        {117, "flags_clear", {"u32"}},
        {118, "anim_end_frame", {"s32"}},
        {119, "if_count_alive", {"pstr", "cond", "action"}},
        {120, "set_pitch", {"f32"}},
        {121, "if_floor_below", {"f32", "action"}},
        {122, "turn_pitch", {"f32", "f32"}},
        {123, "if_not_in_player_arena", {"action"}},
        {124, "path_yaw_offset", {"f32"}},
        {125, "clear_gosub_stack", {}},
        {126, "aim_pitch_target", {}},
        {127, "if_health", {"cond", "action"}},
        {128, "attach_effect", {"pstr", "u8", "u8"}},
        {129, "blow_off_parts", {"u8", "op129_parts"}},
        {130, "special_130", {}},
        {131, "special_event", {"u8"}},
        {132, "spawn_effect", {"u8", "u8", "op132_position"}},
        {133, "arena_texture_frame", {"pstr", "u8", "f32"}},
        {134, "turn_roll", {"value"}},
        {135, "raise_573aa8", {"f32"}},
        {136, "spawn_debris", {"u8", "f32", "f32", "f32", "f32", "u8", "f32", "f32", "f32", "f32"}},
        {137, "shatter_group", {"u8", "f32", "f32", "f32"}},
        {138, "shatter_group_dir", {"u8", "f32", "f32", "f32", "f32", "f32", "f32", "f32", "f32", "f32"}},
        {139, "shatter_group_point", {"u8", "f32", "f32", "f32", "f32", "f32", "f32"}},
        {140, "group_set_texture", {"u8", "s16"}},
        {142, "fan_create", {"u8", "pstr", "u8", "u8", "f32"}},
        {143, "fan_remove", {"pstr"}},
        {144, "fan_create_box", {"pstr", "f32", "f32", "f32", "f32", "f32", "f32", "u8", "u8", "f32"}},
        {145, "fan_set_strength", {"pstr", "f32", "f32"}},
        {146, "conveyor_create", {"u8", "pstr", "f32", "f32", "f32", "f32", "f32", "f32"}},
        {147, "conveyor_remove", {"pstr"}},
        {148, "conveyor_set_speed", {"pstr", "f32", "f32"}},
        {149, "spawn_connector", {"f32", "f32", "f32", "f32", "s32", "pstr", "pstr", "code32"}},
        {150, "door_set_anims", {"data32", "data32"}},
        {151, "door_set_names", {"pstr", "pstr", "pstr", "pstr"}},
        {152, "door_set_flags", {"u32"}},
        {153, "door_set_param", {"f32"}},
        {154, "wait_anim_frame", {"s16"}},
        {155, "if_timer_value", {"value", "action"}},
        {156, "spawn_at_point", {"u8", "pstr", "code32"}},
        {157, "vel_away_from", {"pstr", "s32", "f32"}},
        {158, "touch_damage", {"u8", "u16", "u32", "op158_hit_target"}},
        {159, "spawn_box", {"op159_position", "f32", "f32", "f32", "pstr", "code32"}},
        {160, "if_yaw", {"cond", "action"}},
        {161, "spawn_flagged", {"f32", "f32", "f32", "pstr", "code32"}},
        {162, "arena_counter_set", {"u8", "s16"}},
        {163, "if_arena_counter", {"u8", "cond", "action"}},
        {164, "path_speed_by_yelt", {"u8", "op164_params"}},
        {165, "if_no_bomb", {"action"}},
        {166, "if_bomb_visible", {"action"}},
        {167, "move_to_bomb", {"f32"}},
        {168, "group_set_hit_flags", {"u8", "u8"}},
        {169, "set_roll_radius", {"value"}},
        {170, "inherit_yelt_vel", {"f32"}},
        {171, "if_is_573c30", {"action"}},
        {172, "explosion", {"op172_position", "f32"}},
        {173, "teleport_player_keep", {"op173_target"}},
        {174, "if_ammo", {"u8", "u8", "f32", "op174_b", "action"}},
        {175, "if_inventory", {"u8", "u8", "f32", "op175_b", "action"}},
        {176, "if_flag_40000", {"action"}},
        {177, "set_blast_range", {"value"}},
        {178, "explosion_damage", {"op178_position", "f32", "f32", "f32", "u8"}},
        {179, "spawn_partner", {"pstr", "code32"}},
        {180, "snap_to_partner", {"op180_offset"}},
        {181, "boss_bar", {"op181_source"}},
        {182, "switch_goto", {"u8", "u8", "repeat:code32"}},
        {183, "switch_gosub", {"u8", "u8", "repeat:code32"}},
        {184, "explode", {"f32", "f32", "f32"}},
        {185, "if_speed", {"cond", "action"}},
        {186, "anim_fps_from_speed", {"u8", "f32"}},
        {187, "random_kick", {"f32", "f32"}},
        {188, "if_target_dist2d", {"cond", "action"}},
        {189, "lob_to_yelt", {"op189_args"}},
        {190, "fan_enable", {"u8", "pstr"}},
        {191, "if_yelt_delta", {"u8", "cond", "action"}},
        {192, "if_no_flat_floor_at", {"f32", "f32", "f32", "f32", "action"}},
        {193, "face_mode", {"op193_mode"}},
        {194, "group_state_near_player", {"u8", "u8", "u8", "u8", "u8"}},
        {195, "if_hit_weapon", {"s8", "action"}},
        {196, "set_camera_limit_yield", {"value"}},
        {197, "find_advance_spot", {"action"}},
        {198, "set_weak_parts", {"pstr", "u8", "u32", "u32"}},
        {199, "set_104", {"value"}},
        {200, "move_to_point", {"f32", "f32", "f32", "f32", "action"}},
        {201, "push_dir", {"f32", "f32"}},
        {202, "set_574304", {"s8"}},
        {203, "camera_track", {"op203_height"}},
        {204, "avoid_objects", {}},
        {205, "set_21f", {"u8"}},
        {206, "spawn_along_path", {"data32", "f32", "pstr", "code32"}},
        {207, "turn_to_yaw", {"f32", "f32", "action"}},
        {208, "if_part_hit", {"pstr", "action"}},
        {209, "if_player_on_me_low", {"action"}},
        {210, "set_2c0", {"value"}},
        {211, "stop_velocity", {}},
        {212, "if_hit_fd", {"action"}},
        {213, "if_partner_distance", {"cond", "action"}},
        {214, "if_partner_angle", {"cond", "action"}},
        {215, "screen_flash", {"value"}},
        {216, "add_var_dt", {"u8", "u8", "f32"}},
        {217, "global_573c4c_add", {"u8", "s32"}},
        {218, "set_f13c", {"f32"}},
        {219, "if_gun_aim", {"f32", "f32", "action"}},
        {220, "place_x_near_player", {"f32", "f32", "f32"}},
        {221, "pick_waypoint8", {"u8", "action"}},
        {222, "if_opcode_count", {"cond", "action"}},
        {223, "arena_set_neighbour", {"pstr"}},
        {224, "wind_zone", {"op224_params"}},
        {225, "if_yelt_on_floor", {"action"}},
        {226, "jump_to", {"f32", "f32", "f32", "f32", "f32"}},
        {227, "partner_flank", {"code32", "code32"}},
        {228, "link_partners", {"op228_type_name"}},
        {229, "turn_and_jump_to_dest", {"f32", "action"}},
        {230, "spawn_ex", {"f32", "f32", "f32", "f32", "s32", "pstr", "code32"}},
        {231, "if_move_idle_flag", {"action"}},
        {232, "if_option", {"u8", "action"}},
        {233, "if_sound_playing", {"pstr", "action"}},
        {234, "if_target_angle_signed", {"cond", "action"}},
        {235, "turn_to_target_offset", {"f32", "f32", "f32", "f32"}},
        {236, "if_no_floor_at", {"f32", "f32", "f32", "action"}},
        {237, "if_self_in_box", {"f32", "f32", "f32", "f32", "f32", "f32", "action"}},
        {238, "if_self_pos", {"u8", "cond", "action"}},
        {239, "set_27c", {"f32", "f32", "f32", "f32", "f32", "f32"}},
        {240, "set_hurt_flash", {"u8"}},
        {241, "if_player_health", {"cond", "action"}},
        {242, "set_2d0_block", {"op242_params"}},
        {243, "if_point_sees_player", {"u8", "u16", "action"}},
        {244, "set_global_573bd4", {"u8", "f32"}},
        {245, "find_object", {"op245_args"}},
        {246, "turn_to_linked", {"u8", "f32"}},
        {247, "hud_message", {"u8", "pstr", "f32"}},
        {248, "push_yelt", {"op248_args"}},
        {249, "if_own_sound", {"u8", "action", "op249_sound"}},
        {250, "if_in_box", {"u8", "op250_type_name", "u8", "op250_box", "action"}},
        {251, "set_target_mode", {"u8"}},
        {252, "gosub", {"repeat:code32"}},
        {253, "return", {}},
    };
    return rows;
}

// The rows in the form ReleaseLayout needs: direct indexing by opcode, with no tree search and no
// text to parse. It has 256 places, one for each value a byte can hold, so the gaps in the opcode
// numbers cost an empty vector each but need no special handling.
struct CompiledTable {
    // An empty vector is ambiguous by itself: opcode 9 has one because it takes no operands,
    // opcode 7 because it has no row. Known tells the two apart.
    std::array<std::vector<OperandKind>, 256> Layouts;
    // The braces matter: they start every flag as false, and Compiled only ever sets flags to
    // true. Without them the flags of opcodes that have no row would hold indeterminate values.
    std::array<bool, 256> Known{};
};

// Walks the rows once, marking each opcode as known and parsing its kinds into the layout at the
// same index. The table is const and lives until the program's statics are destroyed, which is
// what lets ReleaseLayout hand out pointers into it that callers may keep without owning them.
const CompiledTable& Compiled() {
    // The lambda fills a local table and returns it, so the static itself can be const. The
    // language runs this initialiser once, even if several threads make the first call together.
    static const CompiledTable table = [] {
        CompiledTable t;
        for (const auto& row : ReleaseRows()) {
            // Set outside the loop over the kinds, so that a row with no operands still counts as
            // known. Opcode 15 passes here and then adds nothing: its flag is true and its layout
            // empty.
            t.Known[static_cast<std::size_t>(row.Opcode)] = true;
            for (const auto& kind : row.Kinds) {
                // Appending keeps the operand order of the row: opcode 10 with "pstr", "u8",
                // "action" ends with three elements in that order. Two rows with the same opcode
                // would run together into one longer layout here, whereas the maps below would
                // keep just the first row.
                t.Layouts[static_cast<std::size_t>(row.Opcode)].push_back(ParseOperandKind(kind));
            }
        }
        return t;
    }();
    return table;
}

} // namespace

// Maps each opcode to its name by walking the rows, then adds one name that no row supplies. Being
// a map, it also lists the opcodes in ascending order. Look up with find or at: the map is const,
// so operator[] is not available, and opcodes in the gaps have no entry.
const std::map<std::int32_t, std::string>& OpcodeNames() {
    static const std::map<std::int32_t, std::string> names = [] {
        std::map<std::int32_t, std::string> m;
        for (const auto& row : ReleaseRows()) {
            m.emplace(row.Opcode, row.Name);
        }
        // Added by hand because "end_frame" is not in the rows. OperandKinds has no matching step,
        // so a name in this map does not by itself promise an entry in that one.
        m.emplace(kEndFrame, "end_frame");
        return m;
    }();
    return names;
}

// Gives the operand kinds as the text written in the rows, unparsed. Compiled parses the same
// texts in the same order, so element i here and element i of the opcode's ReleaseLayout describe
// the same operand. An opcode without operands is present with an empty list; one without a row is
// absent.
const std::map<std::int32_t, std::vector<std::string>>& OperandKinds() {
    static const std::map<std::int32_t, std::vector<std::string>> kinds = [] {
        std::map<std::int32_t, std::vector<std::string>> m;
        for (const auto& row : ReleaseRows()) {
            m.emplace(row.Opcode, row.Kinds);
        }
        return m;
    }();
    return kinds;
}

// The opcodes after which decoding does not continue with the following instruction, as a set for
// callers that need the whole collection. The weighted and switched gotos, 94 and 182, are in it
// beside the plain goto 12, while their gosub counterparts 95, 183 and 252 are not.
const std::set<std::int32_t>& StopOpcodes() {
    static const std::set<std::int32_t> stops{9, 12, 94, 110, 182, 184, 253, 255};
    return stops;
}

// Answers for one opcode what StopOpcodes lists, through a switch, so a call neither searches the
// set nor touches its static. Nothing ties the two together: an opcode added to one must be added
// to the other, or callers of the two will disagree.
bool IsStopOpcode(std::int32_t opcode) {
    switch (opcode) {
    case 9: case 12: case 94: case 110: case 182: case 184: case 253: case 255:
        return true;
    // Takes in every other value, negative or above 255 too, so no range check is needed first.
    // Opcode 253 (return) gives true above, 252 (gosub) ends here with false.
    default:
        return false;
    }
}

// Returns the parsed operand layout of a release opcode, or null if there is none. The pointer
// refers into the shared table and must not be deleted. Callers have to test for null before use,
// and must not take an empty layout for a failure: it belongs to a valid opcode that has no
// operands.
const std::vector<OperandKind>* ReleaseLayout(std::int32_t opcode) {
    // Has to come before the casts below: -1 converted to std::size_t becomes a huge index, and
    // 256 would be one past the end of both arrays.
    if (opcode < 0 || opcode > 255) {
        return nullptr;
    }
    const CompiledTable& table = Compiled();
    // Known decides, not the size of the layout: 7 gives null, 9 a pointer to an empty vector, 10
    // a pointer to three kinds. 255 passes the range check but has no row, so it also gives null
    // although IsStopOpcode accepts it.
    return table.Known[static_cast<std::size_t>(opcode)] ? &table.Layouts[static_cast<std::size_t>(opcode)] : nullptr;
}

// Built before the program's entry runs, as the decoder expects.
[[maybe_unused]] const bool kTablesBuilt = (OpcodeNames(), OperandKinds(), StopOpcodes(), Compiled(), true);

} // namespace Qor::Formats::Scripts
