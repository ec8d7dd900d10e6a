/*
 * Turns a level's cast into object scripts, templates and placement spots. Each kind of thing has
 * a body that emits its opcodes into a ScriptAssembler; bodies are only planned at first, because
 * they are run twice. The first run assembles them at position 0 to learn where the records and
 * scripts land in the file, the second assembles them again with those positions. This works only
 * while a script's size is the same in both runs. Within a script, code ahead of a state runs once
 * on the way in, and the state itself is repeated each tick until a condition jumps out of it.
 */
#include "tools/demo/DemoScripts.h"

#include "tools/authoring/levels/ScriptAssembler.h"
#include "tools/demo/DemoActorModels.h"
#include "tools/demo/DemoMaterials.h"

#include "formats/levels/Cmi.h"

#include <fmt/format.h>

#include <bit>
#include <functional>
#include <memory>
#include <stdexcept>

namespace Qor::Demo {
namespace {

using Authoring::ScriptAssembler;

// The opcodes the scripts use.
namespace Op {
constexpr std::uint8_t SetRestart = 1;
constexpr std::uint8_t Goto = 12;
constexpr std::uint8_t IfSeesPlayer = 14;
constexpr std::uint8_t SetHealth = 16;
constexpr std::uint8_t IfTimer = 18;
constexpr std::uint8_t SetTargetable = 41;
constexpr std::uint8_t IfMoveDone = 44;
constexpr std::uint8_t SetMaxSpeed = 50;
constexpr std::uint8_t SetSpeed = 53;
constexpr std::uint8_t IfNotSeesPlayer = 57;
constexpr std::uint8_t FaceTarget = 60;
constexpr std::uint8_t Fire = 61;
constexpr std::uint8_t SetFlag = 68;
constexpr std::uint8_t StopMotion = 75;
constexpr std::uint8_t SetDeathScript = 76;
constexpr std::uint8_t MoveTo = 78;
constexpr std::uint8_t SetPosition = 79;
constexpr std::uint8_t AddVelocity = 80;
constexpr std::uint8_t SetFriction = 82;
constexpr std::uint8_t PlaySound = 89;
constexpr std::uint8_t IfPlayerInBox = 103;
constexpr std::uint8_t SetLifetime = 106;
constexpr std::uint8_t DeleteSelf = 110;
constexpr std::uint8_t IfPlayerOnMe = 114;
constexpr std::uint8_t FlagsSet = 116;
constexpr std::uint8_t SpecialEvent = 131;
constexpr std::uint8_t DoorSetAnimations = 150;
constexpr std::uint8_t DoorSetSounds = 151;
constexpr std::uint8_t DoorSetFlags = 152;
constexpr std::uint8_t DoorSetReach = 153;
constexpr std::uint8_t TouchDamage = 158;
constexpr std::uint8_t StopVelocity = 211;
constexpr std::uint8_t IfOwnPosition = 238;
} // namespace Op

// Object flags and values the scripts set.
constexpr std::int32_t DoorFlag = 0x100000;
constexpr std::int32_t GravityAndCollides = 0x2 | 0x4;
constexpr std::int32_t NoSolidNotTarget = 0x10 | 0x20;
constexpr std::int32_t NotTarget = 0x20;
// Has to fit the 16-bit operand of SetHealth, which ends at 65535.
constexpr std::uint16_t Indestructible = 65000;
// The door flags: passable while open; the door scope's bit of the closed state.
constexpr std::int32_t DoorPassable = 0x10;
constexpr std::uint8_t DoorScope = 5;
constexpr std::uint8_t DoorClosedBit = 3;
// set_targetable 2: targetable and carrying what stands on it.
constexpr std::uint8_t Carrier = 2;
// Comparison codes of "cond" operands: greater than a (within the tolerance), less than a.
constexpr std::uint8_t AtLeast = 4;
constexpr std::uint8_t AtMost = 3;
constexpr std::uint8_t AxisZ = 2;
// Special event 0 ends the level.
constexpr std::uint8_t EndOfLevel = 0;

constexpr float GuardSpeed = 9;
// Applies only on patrol; an attacking guard checks with 180 instead, so it doesn't lose the
// player as easily as it must find him.
constexpr std::int32_t GuardSightAngle = 75;
constexpr float ShotInterval = 0.7f;
constexpr float BoltSpeed = 60;
constexpr float BoltLifetime = 1.5f;
constexpr std::uint16_t BoltDamage = 5;
constexpr float LiftSpeed = 4;
constexpr float LiftPause = 4;
constexpr float LiftBoarding = 1;
// How near the well the player calls the lift up.
constexpr float LiftCallReach = 6;
// Also the height of the box above the well in which a waiting player calls the lift.
constexpr float ExitHeight = 8;

// File positions of the two door animation records. They stay 0 in the first pass, when the
// positions aren't known yet.
struct ScriptRefs {
    std::int32_t DoorOpening = 0;
    std::int32_t DoorClosing = 0;
};

using ScriptBody = std::function<void(ScriptAssembler&, const ScriptRefs&)>;

// A body is kept as a function rather than as finished code so that it can be assembled once per
// pass. The name is the key by which the second pass finds the script's position.
struct PlannedScript {
    std::string Name;
    ScriptBody Body;
};

void Jump(ScriptAssembler& a, const std::string& label) {
    a.Op(Op::Goto).Targets({label});
}

// "set_restart": every later tick runs the script from here.
void State(ScriptAssembler& a, const std::string& label) {
    a.Label(label).Op(Op::SetRestart);
}

// All of the setup runs once; the closing restart point with its end of frame leaves nothing to do
// on later ticks. The two animations are absolute file positions, which is why this script needs
// refs.
void DoorScript(ScriptAssembler& a, const ScriptRefs& refs) {
    a.Op(Op::FlagsSet).I32(DoorFlag);
    a.Op(Op::SetFlag).U8(DoorScope).U8(DoorClosedBit);
    a.Op(Op::SetHealth).U16(Indestructible);
    a.Op(Op::DoorSetAnimations).CodeAt(refs.DoorOpening).CodeAt(refs.DoorClosing);
    a.Op(Op::DoorSetSounds).Pstr("DOOR").Pstr("DOOR").Pstr("NONE").Pstr("NONE");
    a.Op(Op::DoorSetFlags).I32(DoorPassable);
    a.Op(Op::DoorSetReach).F32(DoorReach);
    a.Op(Op::SetRestart).EndFrame();
}

// The lift waits below until the player stands on it or waits at the well above, rises a storey,
// pauses and comes down again.
ScriptBody LiftScript(Vector3 foot, float rise, float side) {
    // Captures by value, since the body runs after LiftScript has returned and its arguments are
    // gone.
    return [=](ScriptAssembler& a, const ScriptRefs&) {
        const float top = foot.Z + rise;
        // The call box reaches beyond the platform's edge on each side: a side of 8 gives 4 + 6 =
        // 10 from the middle, a box 20 wide. Its floor is the upper storey, so a player beside the
        // lift below doesn't call it.
        const float reach = side / 2 + LiftCallReach;
        a.Op(Op::SetHealth).U16(Indestructible);
        a.Op(Op::FlagsSet).I32(NotTarget);
        a.Op(Op::SetTargetable).U8(Carrier);
        a.Op(Op::SetFriction).Value(0);
        State(a, "below");
        a.Op(Op::IfPlayerOnMe).Goto("boarding");
        a.Op(Op::IfPlayerInBox)
            .F32(foot.X - reach).F32(foot.Y - reach).F32(top)
            .F32(foot.X + reach).F32(foot.Y + reach).F32(top + ExitHeight)
            .Goto("rise");
        a.EndFrame();
        // The short wait lets the player get fully on. Boarding doesn't test again whether he is
        // still there, so a lift once stepped on makes its trip; a call from above skips this
        // wait.
        State(a, "boarding");
        a.Op(Op::IfTimer).F32(LiftBoarding).Goto("rise");
        a.EndFrame();
        // A plain label, not a state: sound and velocity must be given once per trip. Repeated
        // each tick, AddVelocity would keep speeding the lift up.
        a.Label("rise").Op(Op::PlaySound).U8(0).Pstr("DOOR");
        a.Op(Op::AddVelocity).F32(0).F32(0).F32(LiftSpeed);
        State(a, "rising");
        a.Op(Op::IfOwnPosition).U8(AxisZ).Cond(AtLeast, top).Goto("arrived");
        a.EndFrame();
        // The position is tested once a tick, so the lift may have passed the top a little.
        // Setting the exact height afterwards keeps such errors from adding up over many trips.
        a.Label("arrived").Op(Op::StopVelocity);
        a.Op(Op::SetPosition).F32(foot.X).F32(foot.Y).F32(top);
        State(a, "above");
        a.Op(Op::IfTimer).F32(LiftPause).Goto("fall");
        a.EndFrame();
        a.Label("fall").Op(Op::PlaySound).U8(0).Pstr("DOOR");
        // The exact opposite of the upward velocity, again given once and ended by StopVelocity at
        // the foot.
        a.Op(Op::AddVelocity).F32(0).F32(0).F32(-LiftSpeed);
        State(a, "falling");
        a.Op(Op::IfOwnPosition).U8(AxisZ).Cond(AtMost, foot.Z).Goto("landed");
        a.EndFrame();
        a.Label("landed").Op(Op::StopVelocity);
        a.Op(Op::SetPosition).F32(foot.X).F32(foot.Y).F32(foot.Z);
        // Back at the start the call box is tested again, so a player who stays near the well
        // above makes the lift rise once more.
        Jump(a, "below");
    };
}

// One leg of a patrol. MoveTo is issued once, ahead of the state, and the ticks after it only
// wait. Sight is tested before arrival, so seeing the player wins when both happen in one tick.
// The script that uses this must define the label "attack" as well as the one named by next.
void WalkTo(ScriptAssembler& a, const std::string& label, Vector3 to, const std::string& next) {
    a.Label(label).Op(Op::MoveTo).F32(to.X).F32(to.Y).F32(to.Z);
    State(a, label + "_walk");
    a.Op(Op::IfSeesPlayer).U16(GuardSight).U8(GuardSightAngle).Goto("attack");
    a.Op(Op::IfMoveDone).Goto(next);
    a.EndFrame();
}

// The guard walks between the patrol's ends; once it sees the player it stops, turns to him and
// shoots until it has lost sight of him. Its bolts fly straight and hurt the player they touch.
ScriptBody GuardScript(DemoPatrol patrol) {
    return [=](ScriptAssembler& a, const ScriptRefs&) {
        a.Op(Op::FlagsSet).I32(GravityAndCollides);
        a.Op(Op::SetHealth).U16(GuardHealth);
        a.Op(Op::SetTargetable).U8(1);
        a.Op(Op::SetMaxSpeed).Value(GuardSpeed);
        Jump(a, "east");
        // The guard is placed at From, so the first leg leads to To; the two legs then name each
        // other as the next and form the loop.
        WalkTo(a, "east", patrol.To, "west");
        WalkTo(a, "west", patrol.From, "east");
        // Stopping and turning are repeated each tick, so the guard keeps facing a player who
        // moves. When he is lost, the patrol resumes with the leg to From, wherever the guard
        // stands.
        State(a, "attack");
        a.Op(Op::StopMotion);
        a.Op(Op::FaceTarget);
        a.Op(Op::IfNotSeesPlayer).U16(GuardSight).U8(180).Goto("west");
        a.Op(Op::IfTimer).F32(ShotInterval).Goto("shoot");
        a.EndFrame();
        // The restart point is still "attack", so the tick after a shot goes back to aiming. The
        // bolt gets its own starting label within this same script, and the end of frame below
        // keeps the guard from running into the bolt's code.
        a.Label("shoot").Op(Op::Fire).U8(1).Pstr("GUN").Pstr(Types::Bolt).Code("bolt");
        a.Op(Op::PlaySound).U8(0).Pstr("SHOT");
        a.EndFrame();

        a.Label("bolt").Op(Op::SetSpeed).Value(BoltSpeed);
        a.Op(Op::SetLifetime).F32(BoltLifetime);
        // Names the code to run when the bolt dies, which removes it.
        a.Op(Op::SetDeathScript).Code("bolt_gone");
        State(a, "bolt_flies");
        a.Op(Op::TouchDamage).U8(1).U16(BoltDamage).I32(1);
        a.EndFrame();
        a.Label("bolt_gone").Op(Op::DeleteSelf);
    };
}

// The wall only takes hits: when they have used up its health it blows up.
void WallScript(ScriptAssembler& a, const ScriptRefs&) {
    a.Op(Op::SetHealth).U16(WallHealth);
    a.Op(Op::SetTargetable).U8(1);
    a.Op(Op::SetRestart).EndFrame();
}

ScriptBody ExitScript(Vector3 middle, float side) {
    return [=](ScriptAssembler& a, const ScriptRefs&) {
        const float h = side / 2;
        a.Op(Op::FlagsSet).I32(NoSolidNotTarget);
        State(a, "waiting");
        // The box starts 1 below the pad's middle to leave a margin under the player's position,
        // and covers the pad's full side.
        a.Op(Op::IfPlayerInBox)
            .F32(middle.X - h).F32(middle.Y - h).F32(middle.Z - 1)
            .F32(middle.X + h).F32(middle.Y + h).F32(middle.Z + ExitHeight)
            .Goto("reached");
        a.EndFrame();
        a.Label("reached").Op(Op::SpecialEvent).U8(EndOfLevel);
        // A new restart point after the event, so that later ticks idle here instead of raising
        // the end of the level again.
        a.Op(Op::SetRestart).EndFrame();
    };
}

DtiSpotRecord Placement(std::int32_t kind, std::int32_t number, const std::string& type, Vector3 point, float yaw) {
    DtiSpotRecord spot;
    spot.Kind = kind;
    spot.Number = number;
    // The record stores the angle as raw bits: the float's own pattern, not a rounded number.
    spot.AngleBits = std::bit_cast<std::uint32_t>(yaw);
    spot.Point = {point.X, point.Y, point.Z};
    spot.Last12 = DtiName(type);
    return spot;
}

// The code of every planned script, each assembled for where the file puts it.
std::vector<CmiScript> Assemble(const std::vector<PlannedScript>& planned, const ScriptRefs& refs,
                                const Formats::Cmi* placed) {
    std::vector<CmiScript> scripts;
    for (const PlannedScript& script : planned) {
        ScriptAssembler a;
        a.Label("start");
        script.Body(a, refs);
        // Looked up by name, so planned names must be unique. Without a placed file the code is
        // assembled at 0, good enough for measuring its size.
        const std::int32_t position = placed ? placed->ObjectScripts.At(script.Name) : 0;
        scripts.push_back({script.Name, a.BuildAt(position)});
    }
    return scripts;
}

// Lift, wall and exit are modelled to the cast's measurements. LiftScript and ExitScript take
// their sides from the same cast, so the boxes they test match what is seen.
std::vector<CmiTemplate> Templates(const DemoCast& cast) {
    std::vector<CmiTemplate> templates = {
        {Types::Blast, BlastModel()},
        {Types::Guard, GuardModel()},
        {Types::Bolt, BoltModel()},
        {Types::Door, DoorModel(Materials::Metal)},
        {Types::Lift, LiftModel(cast.LiftSide, Materials::Metal)},
        {Types::Wall, BreakableWallModel(cast.WallWidth, cast.WallHeight, Materials::Brick)},
        {Types::Exit, ExitPadModel(cast.ExitSide)},
        {Types::Cow, CowModel()},
    };
    for (const DemoPickup& pickup : cast.Pickups) {
        templates.push_back({pickup.Name, PickupModel(pickup.Name)});
    }
    return templates;
}

} // namespace

LevelScripts ScriptsOf(const DemoCast& cast, const std::string& arena) {
    LevelScripts level;
    std::vector<PlannedScript> planned;
    // Adds script and spot together, so that each scripted thing has both under the same type and
    // number. The third door of an arena "A" becomes "A$DOOR_12".
    const auto place = [&](const std::string& type, std::int32_t number, Vector3 point, float yaw, ScriptBody body) {
        planned.push_back({fmt::format("{}${}_{}", arena, type, number), std::move(body)});
        level.Spots.push_back(Placement(2, number, type, point, yaw));
    };
    // Doors count up from 10 and the lift has 30, so up to 20 doors keep their numbers apart from
    // it; the guards have the same room before the wall.
    for (std::size_t i = 0; i < cast.Doors.size(); ++i) {
        place(Types::Door, Instances::FirstDoor + static_cast<std::int32_t>(i), cast.Doors[i], 0, DoorScript);
    }
    place(Types::Lift, Instances::Lift, cast.LiftFoot, 0, LiftScript(cast.LiftFoot, cast.LiftRise, cast.LiftSide));
    for (std::size_t i = 0; i < cast.Guards.size(); ++i) {
        place(Types::Guard, Instances::FirstGuard + static_cast<std::int32_t>(i), cast.Guards[i].From, 0,
              GuardScript(cast.Guards[i]));
    }
    place(Types::Wall, Instances::Wall, cast.Wall, 0, WallScript);
    place(Types::Exit, Instances::Exit, cast.Exit, 0, ExitScript(cast.Exit, cast.ExitSide));
    // Pickups get a spot of another kind, numbered 0, and no object script.
    for (const DemoPickup& pickup : cast.Pickups) {
        level.Spots.push_back(Placement(4, 0, pickup.Name, pickup.Point, 0));
    }

    CmiFile& file = level.Scripts;
    file.Templates = Templates(cast);
    file.Arenas = {{arena, "MUSIC", {}}};
    // The order is fixed: the second pass takes record 0 as the opening and record 1 as the
    // closing animation. Templates, arenas and records must be complete before the first pass, and
    // changing them later would move the positions already written into the code.
    file.Records = {DoorSlide(true), DoorSlide(false)};
    // A first pass with the code at stand-in positions finds where everything lands: sizes do not
    // depend on positions.
    file.ObjectScripts = Assemble(planned, {}, nullptr);
    const std::vector<std::int32_t> records = CmiRecordPositions(file);
    const Formats::Cmi placed(std::make_shared<const Formats::ByteVector>(BuildCmi(file)), Formats::Cmi::ReleaseLayout);
    // Kept only to compare sizes, as the next assignment replaces the scripts.
    const std::vector<CmiScript> first = file.ObjectScripts;
    file.ObjectScripts = Assemble(planned, {records.at(0), records.at(1)}, &placed);
    for (std::size_t i = 0; i < first.size(); ++i) {
        // A script that grew or shrank would shift what follows it, and the positions just
        // assembled in would point to the wrong places. Better to stop here than to write such a
        // file.
        if (first[i].Code.size() != file.ObjectScripts[i].Code.size()) {
            throw std::logic_error("The code of " + first[i].Name + " changes its size with its position");
        }
    }
    return level;
}

} // namespace Qor::Demo
