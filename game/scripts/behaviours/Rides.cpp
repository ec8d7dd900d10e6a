/*
 * Puts the player on a ride object he touches, keeps the two together and gets him off again. The
 * shared pointer ride is the state: while it is empty, each Update searches the touched objects;
 * otherwise Update checks that the ride may go on. The board and the bomber are driven by the
 * controller that mounting installs on the player, so Update steps just the plain ride. Sync then
 * settles whose position counts, and both Update and Crash end a ride through Dismount, which
 * empties the state for the next search.
 */
#include "game/scripts/behaviours/Rides.h"

#include "game/scripts/behaviours/Bomber.h"
#include "game/scripts/behaviours/RideNames.h"
#include "game/scripts/behaviours/Snowboard.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace Qor::Game::Scripts {
namespace {

std::string UpperCase(std::string text) {
    // The lambda takes an unsigned char because toupper is undefined for negative values other
    // than EOF, which a plain char above 127 can become.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

} // namespace

Rides::Rides(IRideRuntime& runtime) : runtime(runtime) {}

Rides::~Rides() = default;

void Rides::Update() {
    // A ride mounted here gets its first checks and step on the next tick, since the search is
    // followed by a return.
    if (!ride) {
        FindRide();
        return;
    }
    if ((ride->Flags & RideableFlag) == 0 || ride->Dead) {
        Dismount();
        return;
    }
    if (board) {
        // Of the three kinds of ride, only the board is ended here by the player's health reaching
        // 0.
        if (runtime.Player().health == 0) {
            Dismount();
        }
        return;
    }
    if (!bomber) {
        PlainRideStep();
    }
}

void Rides::FindRide() {
    Yelt::Yelt& player = runtime.Player();
    if (player.firing) {
        return;
    }
    // Mounting changes the player's state, so walk a copy of the list.
    const std::vector<Yelt::ObjectRef> touching = player.touching;
    // Rideable objects of other types are passed over, but the first known type ends the search,
    // even a plain ride that cannot be mounted because the player is in the air.
    for (Yelt::ObjectRef ref : touching) {
        std::shared_ptr<Objects::QorObject> object = runtime.ObjectOf(ref);
        if (!object || object->Dead || (object->Flags & RideableFlag) == 0) {
            continue;
        }
        const std::string type = UpperCase(object->TypeName);
        if (type == RideNames::Snowboard) {
            MountBoard(*object);
            return;
        }
        if (type == RideNames::Bomber || type == RideNames::StrikeBomber) {
            MountBomber(*object);
            return;
        }
        if (type == RideNames::PlainRide || type == RideNames::PlainRideTwo) {
            if (player.on_ground) {
                MountPlain(*object);
            }
            return;
        }
    }
}

void Rides::Mount(Objects::QorObject& object) {
    object.Flags |= RideableFlag;
    MountPlain(object);
}

// The player is moved onto the object and hidden; from then on the object copies his position and
// yaw.
void Rides::MountPlain(Objects::QorObject& object) {
    Yelt::Yelt& player = runtime.Player();
    ride = object.shared_from_this();
    object.Flags |= MountedFlag;
    player.StopFiring();
    player.position = object.Position;
    player.yaw = object.Yaw;
    player.forward_speed = 0;
    player.side_speed = 0;
    player.on_plain_ride = 1;
    player.visible = false;
}

void Rides::MountBoard(Objects::QorObject& object) {
    Yelt::Yelt& player = runtime.Player();
    ride = object.shared_from_this();
    // The net effect is that 0x800000 and 0x100 are cleared, MountedFlag and 0x800 are set and the
    // other bits stay.
    object.Flags = (object.Flags & ~(0x800000u | MountedFlag | 0x800u | 0x100u)) | MountedFlag | 0x800u;
    player.LeaveSniperMode(false);
    board = std::make_shared<Snowboard>(runtime, ride);
    // The function holds its own shared pointer, so the board outlives board.reset() for as long
    // as the player keeps the controller.
    player.RideController = [held = board](Yelt::Input& input, float dt) { held->Control(input, dt); };
}

void Rides::MountBomber(Objects::QorObject& object) {
    Yelt::Yelt& player = runtime.Player();
    ride = object.shared_from_this();
    player.StopFiring();
    player.visible = false;
    bomber = std::make_shared<Bomber>(runtime, ride);
    player.RideController = [held = bomber](Yelt::Input& input, float dt) { held->Control(input, dt); };
}

void Rides::PlainRideStep() {
    Yelt::Yelt& player = runtime.Player();
    Audio::SoundMixer& mixer = runtime.Mixer();
    ride->Position = runtime.PlayerPosition();
    ride->Yaw = runtime.PlayerYaw();
    ride->AnimationRate = player.forward_speed != 0 || player.turn_rate != 0 ? 30.0f : 0.0f;
    if (player.ride_moving) {
        // A loop whose voice has gone is started anew, and the volume is set again because it
        // belongs to the new handle.
        if (plainRideSound == 0 || mixer.FindVoice(plainRideSound) == nullptr) {
            plainRideSound = mixer.Play(RideNames::PlainRideLoop, Audio::PlayPolicy::Always);
            mixer.SetVolume(plainRideSound, 8192);
        }
    } else if (plainRideSound != 0) {
        mixer.Stop(plainRideSound);
        plainRideSound = 0;
    }
    if (player.ride_firing) {
        ride->Flags |= AlarmFlag;
        mixer.Play(RideNames::PlainRideAlarm, Audio::PlayPolicy::Single);
        // Renewed to 10 on every firing tick; AlarmFlag lets the branch below reset it to 0 once
        // after the firing stops.
        runtime.SetAlarmTicks(10);
    } else if ((ride->Flags & AlarmFlag) != 0) {
        ride->Flags &= ~AlarmFlag;
        runtime.SetAlarmTicks(0);
    }
}

void Rides::Sync() {
    if (!ride || board) {
        return;
    }
    Yelt::Yelt& player = runtime.Player();
    if (bomber) {
        player.position = ride->Position;
        player.yaw = ride->Yaw;
        return;
    }
    ride->Position = player.position;
    ride->Yaw = Wrap360(player.yaw);
}

void Rides::Dismount() {
    Yelt::Yelt& player = runtime.Player();
    if (board) {
        board->End();
        board.reset();
    } else if (bomber) {
        // Needs ride to be set still, which is why the pointer is released last.
        ride->Flags &= ~BomberViewFlag;
        player.EndRide(0, 0);
        bomber.reset();
    } else if (ride) {
        if (plainRideSound != 0) {
            runtime.Mixer().Stop(plainRideSound);
            plainRideSound = 0;
        }
        player.DismountJump();
    }
    ride.reset();
}

void Rides::Crash(Objects::QorObject& object) {
    if (!IsRiding(object)) {
        return;
    }
    // Read before Dismount, which empties board.
    const bool wasBoard = board != nullptr;
    Dismount();
    if (!wasBoard) {
        runtime.Player().TakeDamage(CrashDamage);
    }
}

bool Rides::IsInBomberView(const Objects::QorObject& object) const {
    return bomber && IsRiding(object) && bomber->view == 0;
}

} // namespace Qor::Game::Scripts
