// The runtime's update and its 1/30 s tick: time is gathered from the level screen's fixed steps
// and spent in whole ticks; each tick refreshes the player's values, runs the counters, tracks
// the player's arena, lets the behaviours move and runs the scripts of the active arenas' objects
// (each object once, newest first) and then the arenas' controllers.

#include "game/scripts/ScriptRuntime.h"

#include "game/scripts/behaviours/MotionMath.h"

#include <algorithm>
#include <cmath>

namespace Qor::Game::Scripts {

namespace {

// Stops at 0, so a counter can be run down on every tick without first checking whether it is in
// use.
void CountDown(std::int32_t& ticks) {
    ticks = std::max(ticks - 1, 0);
}

} // namespace

// Time left over stays in TickTime for the next call. With 0.02 s held over, a dt of 0.03 makes
// 0.05, which runs one tick and leaves about 0.017. A long dt runs several ticks in a row, a short
// one may run none.
void ScriptRuntime::Update(float dt) {
    TickTime += dt;
    while (TickTime >= TickSeconds) {
        TickTime += -TickSeconds;
        // Done before each tick, not once per call, so after several ticks the saved state is from
        // the start of the last one.
        for (const ObjectPtr& object : Objects) {
            object->SavePrevious();
        }
        Tick();
        // Raised after the tick, so the first tick sees 0, which the tests in Tick rely on.
        ++TickCount;
    }
    SyncRides();
}

void ScriptRuntime::Tick() {
    PlayerPosition = TargetPosition = Player->position;
    PlayerYaw = TargetYaw = Wrap360(Player->yaw);
    // While a sequence runs it takes the whole tick: counters, town clock, behaviours and scripts
    // stand still. The player's values above are refreshed all the same.
    if (Sequence != 0) {
        SequenceTick();
        return;
    }
    CountDown(AlarmTicks);
    CountDown(BetaEventTicks);
    CountDown(CameraTrackTicks);
    ShakeLevel = 0;
    UpdateHealthBar();
    // The first test keeps a clock at 0 from running on, so OutOfTime is called only on the step
    // from 1 to 0.
    if (TownTicks > 0 && --TownTicks == 0) {
        OutOfTime();
    }
    // On the first tick there is no earlier position, so this makes the velocity below start from
    // no movement. After a teleport the stored position is kept.
    if (TickCount == 0 && !Teleported) {
        PreviousPlayerPosition = PlayerPosition;
    }
    TrackPlayerArena();
    CheckArenaTriggers();
    SwitchActiveArenas();
    ProcessGroupHits();
    UpdateRides();
    if (TickCount > 0) {
        CollectPickups();
    }
    // Movement per tick times 30 ticks gives units per second: 0.2 becomes 6. It must be worked
    // out before the previous position is overwritten.
    PlayerVelocity = (PlayerPosition - PreviousPlayerPosition) * 30.0f;
    PreviousPlayerPosition = PlayerPosition;
    if (Player->firing) {
        FirePlayerGun();
    }
    UpdateBehaviours();
    UpdateScopeTarget();

    // The copy holds its own references: objects removed during the tick live until it ends.
    const ObjectListCopy<Object> objects(TickObjects, Objects);
    RanThisTick.clear();
    RunArenaScripts(objects.Items(), CurrentArena);
    if (SecondActive && !SecondArena.empty() && SecondArena != CurrentArena) {
        RunArenaScripts(objects.Items(), SecondArena);
    }
    RunArenaController();
}

void ScriptRuntime::UpdateHealthBar() {
    if (!(HealthBarTime > 0)) {
        return;
    }
    HealthBarTime -= TickSeconds;
    if (HealthBarObject && HealthBarObject->Dead) {
        HealthBarObject.reset();
        HealthBarTime = 0;
        return;
    }
    const std::int32_t health = HealthBarObject ? HealthBarObject->Health : HealthBarHealth;
    const std::int32_t maximum = HealthBarObject ? HealthBarObject->MaxHealth : HealthBarMaxHealth;
    // The bar also goes when the maximum is 0 or above 900: a maximum of 900 still shows, 901 does
    // not.
    if (HealthBarTime <= 0 || health < 1 || maximum == 0 || maximum >= 901) {
        HealthBarTime = 0;
    }
}

void ScriptRuntime::RunArenaScripts(const std::vector<ObjectPtr>& list, const std::string& arena) {
    for (const ObjectPtr& object : list) {
        if (object->Dead || object->Arena != arena) {
            continue;
        }
        // A script can move its object to the second arena during the first pass; this check stops
        // the second pass from running it again.
        if (!RanThisTick.insert(object.get())) {
            continue;
        }
        if ((object->Flags & DoorFlag) != 0) {
            UpdateDoor(*object);
        }
        // Taken before the script and the motion run, so CarryPlayer gets the object's full
        // movement for this tick.
        const Vector3 oldPosition = object->Position;
        const float oldYaw = object->Yaw;
        Vm->Step(*object);
        if (!object->Dead) {
            Motion->Update(*object);
        }
        CarryPlayer(*object, oldPosition, oldYaw);
    }
}

void ScriptRuntime::CarryPlayer(const Object& object, Vector3 oldPosition, float oldYaw) {
    // The cast is needed because the surface base may lie at another address than the object
    // itself.
    if (object.Dead || Player->standing_on != static_cast<const Collision::Solids::ISurface*>(&object)) {
        return;
    }
    if (Player->on_ground) {
        Player->RotateAbout(oldPosition, object.Position, object.Yaw - oldYaw);
    } else if ((object.Flags & CarrierFlag) != 0) {
        // In the air only sideways movement is passed on. Both points use the new height, so a
        // carrier going from Z 2 to 3 doesn't lift a jumping player, and no turn is applied.
        Player->RotateAbout({oldPosition.X, oldPosition.Y, object.Position.Z}, object.Position, 0);
    }
}

void ScriptRuntime::RunArenaController() {
    if (!CurrentArena.empty()) {
        // The state keeps its controller alive through the step.
        auto state = ArenaStateOf(CurrentArena);
        Vm->Step(*state->Controller);
    }
    if (SecondActive && !SecondArena.empty()) {
        auto state = ArenaStateOf(SecondArena);
        Vm->Step(*state->Controller);
    }
}

// Mode 2 always aims at the player. Otherwise a live held decoy comes first, then a live
// AlienTarget, then the player. The result goes into fields shared by all objects, so it holds
// only until the next selection or tick.
void ScriptRuntime::SelectTarget(ScriptObject& object) {
    TargetPosition = PlayerPosition;
    TargetYaw = PlayerYaw;
    if (object.TargetMode == 2) {
        return;
    }
    ObjectPtr target = HeldDecoy();
    if (!target || target->Dead) {
        target = AlienTarget && !AlienTarget->Dead ? AlienTarget : nullptr;
    }
    if (target) {
        TargetPosition = target->Position;
        TargetYaw = target->Yaw;
    }
}

float ScriptRuntime::BlendFraction(float extra) const {
    // Gives how far time has run into the next tick, from 0 to 1: 0.01 s held over with no extra
    // gives 0.3.
    const float fraction = (extra + TickTime) / TickSeconds;
    return fraction > 0 ? std::min(fraction, 1.0f) : 0.0f;
}

float ScriptRuntime::TownTimeFraction() const {
    // Without a total the fraction is full, which also avoids dividing by zero.
    if (TownTotal == 0) {
        return 1;
    }
    return std::clamp(static_cast<float>(TownTicks) / static_cast<float>(TownTotal), 0.0f, 1.0f);
}

void ScriptRuntime::CloseAllDoors() {
    for (const ObjectPtr& object : Objects) {
        if (!object->Dead && (object->Flags & DoorFlag) != 0) {
            CloseDoorNow(*object);
        }
    }
}

} // namespace Qor::Game::Scripts
