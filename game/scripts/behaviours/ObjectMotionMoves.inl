// Move commands: the per-tick step of each command, route planning with rays, stuck handling and
// the launch of a jump (included by ObjectMotion.h).

namespace Qor::Game::Scripts {

template <class Object>
void BasicObjectMotion<Object>::RunMoveCommand(Object& object) {
    switch (object.MoveCommand) {
    case MoveCommands::Formation: FormationStep(object); break;
    case MoveCommands::ChaseTarget: ChaseStep(object); break;
    case MoveCommands::Alarm: AlarmStep(object); break;
    case MoveCommands::Chain: ChainStep(object); break;
    case MoveCommands::MoveNearTarget:
    case MoveCommands::MoveTo:
    case MoveCommands::AdvanceSpot: GoToStep(object); break;
    case MoveCommands::Projectile: ProjectileStep(object); break;
    case MoveCommands::Attached: AttachedStep(object); break;
    case MoveCommands::Drive: DriveStep(object); break;
    case MoveCommands::Jump: JumpStep(object); break;
    default: break;
    }
}

template <class Object>
void BasicObjectMotion<Object>::Approach(Object& object, float wanted) const {
    if (object.Speed > wanted) {
        object.Speed = ScalarMath::Max(object.Speed - object.Deceleration * Dt, wanted);
    } else if (object.Speed < wanted) {
        object.Speed = ScalarMath::Min(object.Speed + object.Acceleration * Dt, wanted);
    }
}

// Turns by at most 6 degrees toward the point; returns the whole turn that was wanted.
template <class Object>
float BasicObjectMotion<Object>::TurnToward(Object& object, Vector3 point) const {
    bool here = point.X == object.Position.X && point.Y == object.Position.Y;
    float heading = here ? object.Yaw : object.AngleTo(point);
    float turn = Wrap180(heading - object.Yaw);
    object.Yaw = Wrap360(object.Yaw + std::clamp(turn, -6.0f, 6.0f));
    return turn;
}

template <class Object>
void BasicObjectMotion<Object>::Arrive(Object& object) {
    object.MoveCommand = MoveCommands::None;
    object.Speed = 0;
    object.ContactFlags &= ~ContactBits::Stuck;
}

template <class Object>
bool BasicObjectMotion<Object>::OnTarget(const Object& object) {
    return object.Waypoint == object.MoveDestination;
}

template <class Object>
Vector3 BasicObjectMotion<Object>::LocalPoint(const Object& object, Vector3 offset) {
    float yaw = ToRadians(object.Yaw);
    float s = std::sin(yaw);
    float c = std::cos(yaw);
    const Vector3& p = object.Position;
    return {p.X + offset.X * s - offset.Y * c, p.Y - offset.X * c - offset.Y * s, p.Z + offset.Z};
}

// The live followers of the leader in ascending InstanceId; equal ids keep list order.
template <class Object>
std::vector<typename BasicObjectMotion<Object>::ObjectPtr> BasicObjectMotion<Object>::CollectFollowers(
    const Object& leader) {
    followers_.clear();
    for (const ObjectPtr& candidate : runtime_.Objects()) {
        if (candidate->Dead || candidate->Leader.get() != &leader) {
            continue;
        }
        auto place = std::upper_bound(followers_.begin(), followers_.end(), candidate->InstanceId,
                                      [](std::int32_t id, const ObjectPtr& o) { return id < o->InstanceId; });
        followers_.insert(place, candidate);
    }
    return followers_;
}

template <class Object>
void BasicObjectMotion<Object>::FormationStep(Object& object) {
    const ObjectPtr leader = object.Leader;
    if (!leader || leader->Dead) {
        object.MoveCommand = MoveCommands::None;
        return;
    }
    Vector3 side = LocalPoint(*leader, {object.Waypoint.X, object.Waypoint.Y, 0});
    Vector3 destination{side.X, side.Y, leader->Position.Z + object.Waypoint.Z};
    object.MoveDestination = destination;
    float reach = object.MaxSpeed * Dt;
    if (reach * reach > Vector3::DistanceSquared(object.Position, destination)) {
        object.Position = destination;
        object.Yaw = ScalarMath::MoveTowardsOrStay(object.Yaw, leader->Yaw, 6.0f);
        return;
    }
    TurnToward(object, destination);
    Vector2 heading = YawVector(object.Yaw);
    object.Push.X += object.MaxSpeed * heading.X;
    object.Push.Y += object.MaxSpeed * heading.Y;
    float z = object.Position.Z;
    if (z <= destination.Z - 1) {
        object.Push.Z += 1;
    } else if (z >= destination.Z + 1) {
        object.Push.Z -= 1;
    } else {
        object.Push.Z = destination.Z - z;
    }
}

// Speed here is per tick and the move is not swept.
template <class Object>
void BasicObjectMotion<Object>::ChaseStep(Object& object) {
    Vector3 goal = runtime_.TargetPosition() + Vector3{0, 0, 8};
    float off = std::fabs(Wrap180(object.Yaw - object.AngleTo(goal)));
    if (off < 90 || std::fabs(object.Position.X - goal.X) > 30 || std::fabs(object.Position.Y - goal.Y) > 30) {
        TurnToward(object, goal);
        if (off <= 22.5f) {
            object.Speed = ScalarMath::Min(object.Speed + (22.5f - off) * 0.0074074f, 2.3333333f);
        } else {
            object.Speed = ScalarMath::Max(object.Speed - 0.05f, 0.3333333f);
        }
    }
    Vector2 heading = YawVector(object.Yaw);
    object.Position.X += object.Speed * heading.X;
    object.Position.Y += object.Speed * heading.Y;
    object.Position.Z = ScalarMath::MoveTowardsOrStay(object.Position.Z, goal.Z, 0.25f * object.Speed);
}

template <class Object>
void BasicObjectMotion<Object>::AlarmStep(Object& object) {
    if (object.Arena != runtime_.CurrentArena()) {
        return;
    }
    if (runtime_.TickCounter() % 32 == 0) {
        runtime_.PlaySoundAt("ALERT", object.Position);
    }
    runtime_.SetAlarmTicks(10);
}

// Link 0 places the whole chain: each link turned a quarter more than the last and hung from the
// previous one's point; every other link checks that the links before it are still there.
template <class Object>
void BasicObjectMotion<Object>::ChainStep(Object& object) {
    const ObjectPtr leader = object.Leader;
    auto drop = [&object] {
        object.Leader = nullptr;
        object.MoveCommand = MoveCommands::None;
    };
    if (!leader || leader->Dead) {
        drop();
        return;
    }
    std::vector<ObjectPtr> links = CollectFollowers(*leader);
    const std::int32_t id = object.InstanceId;
    if (id > 0) {
        bool whole = links.size() >= static_cast<std::size_t>(id);
        for (std::int32_t i = 0; whole && i < id; ++i) {
            whole = links[static_cast<std::size_t>(i)]->InstanceId == i;
        }
        if (!whole) {
            drop();
        }
        return;
    }
    if (id != 0) {
        return;
    }
    Object* previous = leader.get();
    for (std::size_t i = 0; i < links.size() && links[i]->InstanceId == static_cast<std::int32_t>(i); ++i) {
        Object& link = *links[i];
        link.Yaw = Wrap360(static_cast<float>(i) * 90.0f + leader->Yaw);
        std::int32_t point = !previous->Model || previous->Model->Points.size() >= 2 ? 1 : 0;
        link.Position += previous->PartPoint(point) - link.PartPoint(0);
        previous = &link;
    }
}

template <class Object>
void BasicObjectMotion<Object>::GoToStep(Object& object) {
    float before = object.Yaw;
    bool walking = (object.Flags & MotionFlags::Gravity) != 0;
    if (walking) {
        WalkStep(object);
    } else {
        FlyStep(object);
    }
    if (object.MoveCommand != MoveCommands::None) {
        CheckStuck(object, !walking);
        HandleStuck(object, std::fabs(Wrap180(object.Yaw - before)));
    }
}

template <class Object>
void BasicObjectMotion<Object>::WalkStep(Object& object) {
    if (std::fabs(object.Waypoint.X - object.Position.X) + std::fabs(object.Waypoint.Y - object.Position.Y) < 5) {
        if (OnTarget(object)) {
            Arrive(object);
            return;
        }
        object.Waypoint = object.MoveDestination;
    }
    float turn = TurnToward(object, object.Waypoint);
    Approach(object, object.MaxSpeed * (std::fabs(turn) > 80 ? 0.5f : 1.0f));
    Vector2 heading = YawVector(object.Yaw);
    object.Push.X += object.Speed * heading.X;
    object.Push.Y += object.Speed * heading.Y;
}

template <class Object>
void BasicObjectMotion<Object>::FlyStep(Object& object) {
    Vector3 d = object.Waypoint - object.Position;
    float f = std::fabs(d.X) + std::fabs(d.Y);
    if ((object.Flags & MotionFlags::KeepYaw) != 0) {
        Approach(object, object.MaxSpeed);
        f += std::fabs(d.Z);
        if (f < 1) {
            if (OnTarget(object)) {
                object.Position = object.Waypoint;
                Arrive(object);
                return;
            }
            object.Waypoint = object.MoveDestination;
        }
        if (f <= 0) {
            return;
        }
        float k = object.Speed * Dt / f;
        auto step = [k](float gap) { return std::fabs(gap) < std::fabs(gap * k) ? gap : gap * k; };
        object.Push += Vector3{step(d.X), step(d.Y), step(d.Z)} * 30.0f;
        return;
    }
    float share = 1.0f;
    if (f > 3) {
        float turn = TurnToward(object, object.Waypoint);
        share = std::fabs(turn) > 80 ? 0.5f : 1.0f;
    }
    Approach(object, object.MaxSpeed * share);
    float r = std::sqrt(d.X * d.X + d.Y * d.Y);
    float o = std::fabs(d.Z);
    float s = o + r == 0 ? 0.0f : o / (o + r);
    Vector2 heading = YawVector(object.Yaw);
    object.Push.X += (1 - s) * object.Speed * heading.X;
    object.Push.Y += (1 - s) * object.Speed * heading.Y;
    object.Push.Z += static_cast<float>(ScalarMath::SignOrZero(d.Z)) * s * object.Speed;
    if (o < 3 && r < 4) {
        if (OnTarget(object)) {
            Arrive(object);
        } else {
            object.Waypoint = object.MoveDestination;
        }
    }
}

template <class Object>
void BasicObjectMotion<Object>::ProjectileStep(Object& object) {
    Vector3 old = object.Position;
    float yaw = ToRadians(object.Yaw);
    float pitch = ToRadians(object.Pitch);
    object.Position += Vector3{std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch)} *
                       (object.Speed * Dt);
    object.Parameter -= Dt;
    if (object.Parameter <= 0) {
        runtime_.KillObject(object, object.Yaw);
        return;
    }
    if (std::optional<RayHit> hit = runtime_.Raycast(old, object.Position)) {
        object.Position = hit->Point;
        runtime_.KillObject(object, object.Yaw);
        return;
    }
    Formats::Box box = runtime_.PlayerBox();
    box.Min -= Vector3::One();
    box.Max += Vector3::One();
    std::optional<Vector3> entry = SegmentBoxHit(box, old, object.Position);
    if (!entry) {
        object.ContactFlags &= ~ContactBits::HitPlayer;
        return;
    }
    object.ContactFlags |= ContactBits::HitPlayer;
    object.Position = *entry;
    if (object.TouchDamage > 0) {
        runtime_.HurtPlayer(object.TouchDamage);
        runtime_.KillObject(object, object.Yaw);
    }
}

template <class Object>
void BasicObjectMotion<Object>::AttachedStep(Object& object) {
    const ObjectPtr leader = object.Leader;
    if (!leader || leader->Dead || leader->Health == 0) {
        object.MoveCommand = MoveCommands::None;
        return;
    }
    object.Position += leader->PartPoint(object.AttachPoints[1]) - object.PartPoint(object.AttachPoints[0]);
    object.Yaw = leader->Yaw;
    object.Pitch = leader->Pitch;
}

template <class Object>
void BasicObjectMotion<Object>::DriveStep(Object& object) {
    Approach(object, object.MoveParameter != 0 ? object.MaxSpeed : 0.0f);
    Vector2 heading = YawVector(object.Yaw);
    if ((object.Flags & MotionFlags::Gravity) != 0) {
        object.Push.X += object.Speed * heading.X;
        object.Push.Y += object.Speed * heading.Y;
    } else {
        float pitch = ToRadians(object.Pitch);
        object.Push.X += object.Speed * std::cos(pitch) * heading.X;
        object.Push.Y += object.Speed * std::cos(pitch) * heading.Y;
        object.Push.Z += object.Speed * std::sin(pitch);
    }
    if (object.MoveParameter == 0 && object.Speed == 0) {
        object.MoveCommand = MoveCommands::None;
    }
}

template <class Object>
void BasicObjectMotion<Object>::JumpStep(Object& object) {
    object.ParameterTimer += Dt;
    if (object.ParameterTimer >= object.Parameter * 0.5f && (object.ContactFlags & ContactBits::Landed) != 0) {
        object.MoveCommand = MoveCommands::None;
        object.Velocity = Vector3::Zero();
    }
}

template <class Object>
bool BasicObjectMotion<Object>::IsClear(Vector3 from, Vector3 to) {
    return !runtime_.Raycast(from, to).has_value();
}

// Tries count pairs of candidates beside the point, at distances (first + step i) times the
// length, the minus side of each pair first; the first candidate with a clear way from the
// start and on to the end becomes the waypoint.
template <class Object>
bool BasicObjectMotion<Object>::TryCandidates(Object& object, Vector3 around, Vector3 start, Vector3 end, float length,
                                              float angle, float first, float step, int count) {
    float s = std::sin(angle);
    float c = std::cos(angle);
    for (int i = 0; i < count; ++i) {
        float k = (step * static_cast<float>(i) + first) * length;
        for (float side : {-1.0f, 1.0f}) {
            Vector3 candidate{around.X + side * k * s, around.Y + side * k * c, around.Z};
            if (IsClear(start, candidate) && IsClear(candidate, end)) {
                object.Waypoint = candidate;
                return true;
            }
        }
    }
    return false;
}

template <class Object>
void BasicObjectMotion<Object>::PlanRoute(Object& object) {
    object.Waypoint = object.MoveDestination;
    object.StuckCount = 0;
    object.StuckTicks = 0;
    object.StuckMoved = Vector3::Zero();
    object.ContactFlags &= ~ContactBits::Stuck;
    Vector3 start = object.Position + Vector3{0, 0, 8};
    Vector3 end = object.MoveDestination + Vector3{0, 0, 8};
    if (IsClear(start, end)) {
        return;
    }
    Vector3 middle = (start + end) / 2.0f;
    float length = Vector3::Distance(start, end);
    float angle = std::atan2(end.Y - start.Y, end.X - start.X);
    TryCandidates(object, middle, start, end, length, angle, 0.1f, 0.1f, 11);
}

template <class Object>
void BasicObjectMotion<Object>::CheckStuck(Object& object, bool flying) {
    auto reset = [&object] {
        object.StuckCount = 0;
        object.StuckTicks = 0;
        object.StuckMoved = Vector3::Zero();
    };
    bool touched = (object.ContactFlags & ContactBits::Touched) != 0;
    if (!flying && object.MoveCommand == MoveCommands::MoveNearTarget) {
        if (touched) {
            object.ContactFlags |= ContactBits::Stuck;
            object.StuckTicks = 30;
        } else {
            reset();
        }
        return;
    }
    if (!touched || !(object.Speed > 2)) {
        reset();
        return;
    }
    float limit = !flying && object.MoveCommand == MoveCommands::AdvanceSpot ? 9.0f : 16.0f;
    if (object.StuckTicks < limit) {
        object.StuckTicks += 1;
        object.StuckMoved += object.Position - object.PreviousPosition;
    }
    if (object.StuckTicks >= limit) {
        const Vector3& moved = object.StuckMoved;
        if (std::fabs(moved.X) + std::fabs(moved.Y) + std::fabs(moved.Z) >= 0.5f * object.Speed) {
            object.StuckTicks = 0;
            object.StuckMoved = Vector3::Zero();
        } else {
            object.ContactFlags |= ContactBits::Stuck;
        }
    }
}

template <class Object>
void BasicObjectMotion<Object>::HandleStuck(Object& object, float turn) {
    if (turn >= 3 || (object.ContactFlags & ContactBits::Stuck) == 0) {
        return;
    }
    object.StuckCount += 1;
    if (object.MoveCommand == MoveCommands::AdvanceSpot) {
        Arrive(object);
    } else if (object.StuckCount <= 2) {
        FindDetour(object);
        object.StuckCount += 1;
    } else if (object.MoveCommand == MoveCommands::MoveTo) {
        // Creeps toward the waypoint, through walls if need be.
        // A script may give a negative speed: the creep is as long, and still toward the waypoint.
        float step = std::fabs(object.Speed * Dt);
        auto creep = [step](float value, float goal) { return value + std::clamp(goal - value, -step, step); };
        object.Position = {creep(object.Position.X, object.Waypoint.X), creep(object.Position.Y, object.Waypoint.Y),
                           creep(object.Position.Z, object.Waypoint.Z)};
    } else {
        object.MoveCommand = MoveCommands::None;
        object.Speed = 0;
    }
}

template <class Object>
void BasicObjectMotion<Object>::FindDetour(Object& object) {
    if (!OnTarget(object)) {
        // Already on a detour: go for the destination again.
        object.Waypoint = object.MoveDestination;
        object.StuckTicks = 0;
        object.StuckMoved = Vector3::Zero();
        object.ContactFlags &= ~ContactBits::Stuck;
        return;
    }
    Vector3 start = object.Position + Vector3{0, 0, 8};
    Vector3 end = object.MoveDestination + Vector3{0, 0, 8};
    float length = Vector3::Distance(start, end);
    float angle = std::atan2(end.Y - start.Y, end.X - start.X);
    Vector3 ahead = start * 0.25f + end * 0.75f;
    if (!TryCandidates(object, ahead, start, end, length, angle, 0.1f, 0.3f, 7)) {
        TryCandidates(object, start, start, end, length, angle, 0.1f, 0.3f, 7);
    }
}

template <class Object>
void BasicObjectMotion<Object>::TurnAndJump(Object& object, float turnRate) {
    float heading = object.AngleTo(object.MoveDestination);
    float turn = Wrap180(heading - object.Yaw);
    int sign = ScalarMath::SignOrZero(turn);
    float step = turnRate * Dt;
    if (std::fabs(turn) > step) {
        object.Yaw = Wrap360(object.Yaw + static_cast<float>(sign) * step);
        return;
    }
    object.Yaw = heading;
    object.MoveCommand = MoveCommands::Jump;
    float z0 = object.Position.Z;
    float z1 = object.MoveDestination.Z;
    float g = object.Gravity;
    float apex = z0 > z1 ? std::max(z0 + 10, z1 + 30) : std::max(z1 + 10, z0 + 30);
    float up = std::sqrt(2 * g * (apex - z0));
    float down = std::sqrt(std::max(0.0f, 2 * g * (z0 - z1) + up * up));
    float flight = (up + down) / g;
    object.Parameter = flight;
    object.ParameterTimer = 0;
    float dx = object.MoveDestination.X - object.Position.X;
    float dy = object.MoveDestination.Y - object.Position.Y;
    float r = std::sqrt(dx * dx + dy * dy);
    float v = (object.Friction * 0.5f * flight * flight + r) / flight;
    object.Velocity.X = r == 0 ? 0.0f : v * dx / r;
    object.Velocity.Y = r == 0 ? 0.0f : v * dy / r;
    object.Velocity.Z = up;
}

} // namespace Qor::Game::Scripts
