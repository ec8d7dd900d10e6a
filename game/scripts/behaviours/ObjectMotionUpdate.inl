// The per-tick motion of one object (included by ObjectMotion.h).

namespace Qor::Game::Scripts {

template <class Object>
void BasicObjectMotion<Object>::Update(Object& object) {
    if (RunEffect(object)) {
        return;
    }
    if (object.Path != 0) {
        if ((object.Flags & MotionFlags::PathPacedByPlayer) != 0) {
            PacePath(object);
        }
        FollowPath(object);
    }
    RunMoveCommand(object);
    if (object.Dead) {
        return;
    }
    if ((object.Flags & MotionFlags::Swings) != 0) {
        Swing(object);
    }
    if ((object.Flags & MotionFlags::Gravity) != 0) {
        ApplyGravity(object);
    }
    MoveStep(object);
    if (object.Dead) {
        return;
    }
    if ((object.Flags & MotionFlags::TracksArena) != 0) {
        runtime_.UpdateObjectArena(object);
    }
    if (object.ThrownKind > 0) {
        runtime_.UpdateItem(object);
        if (object.Dead) {
            return;
        }
    } else if ((object.Flags & MotionFlags::Pickup) != 0) {
        runtime_.UpdateSpinner(object);
    } else if ((object.Flags & MotionFlags::Crusher) != 0) {
        UpdateCrusher(object);
        if (object.Dead) {
            return;
        }
    }
    AdvanceAnimation(object);
    if ((object.Flags & MotionFlags::Rolling) != 0) {
        Roll(object);
    }
    Bank(object);
    object.PreviousPosition = object.Position;
}

// Effect sprites count their frames and go when the last one has shown; nothing else moves them.
template <class Object>
bool BasicObjectMotion<Object>::RunEffect(Object& object) {
    if (object.EffectFrames <= 0) {
        return false;
    }
    object.EffectTime += 1.0f;
    if (object.EffectTime >= static_cast<float>(object.EffectFrames)) {
        runtime_.DeleteObject(object);
        return true;
    }
    object.TextureFrame = Objects::TruncateFrameTime(object.EffectTime);
    return true;
}

template <class Object>
void BasicObjectMotion<Object>::ApplyGravity(Object& object) {
    object.Velocity.Z -= object.Gravity * Dt;
    bool rollingOnLevel6 = (object.Flags & MotionFlags::Rolling) != 0 && runtime_.LevelNumber() == 6;
    if (!rollingOnLevel6) {
        float lifted = runtime_.FanPush(object.Arena, object.Position, object.Velocity.Z, 2, Dt);
        if (!std::isnan(lifted)) {
            object.Velocity.Z = lifted;
            if ((object.Flags & MotionFlags::FanDampMask) == MotionFlags::FanDamped && object.ThrownKind != 4) {
                object.Velocity.X *= 0.1f;
                object.Velocity.Y *= 0.1f;
            }
        }
    }
    object.Velocity.Z = ScalarMath::Max(object.Velocity.Z, FallCap);
}

template <class Object>
void BasicObjectMotion<Object>::MoveStep(Object& object) {
    object.ContactFlags &= ~(ContactBits::Touched | ContactBits::Landed | ContactBits::TouchedObject);
    bool gravity = (object.Flags & MotionFlags::Gravity) != 0;
    Vector3& v = object.Velocity;
    float squared = v.X * v.X + v.Y * v.Y + (gravity ? 0.0f : v.Z * v.Z);
    if (squared > 0) {
        float speed = std::sqrt(squared);
        float factor = std::max(0.0f, speed - object.Friction * Dt) / speed;
        v.X *= factor;
        v.Y *= factor;
        if (!gravity) {
            v.Z *= factor;
        }
    }
    Vector3 d = (object.Push + v) * Dt;
    object.Push = Vector3::Zero();
    if (d.X == 0 && d.Y == 0 && d.Z == 0) {
        return;
    }
    if ((object.Flags & MotionFlags::Collides) != 0) {
        auto [normal, touched] = Sweep(object, d);
        if (touched) {
            object.ContactFlags |= ContactBits::Touched;
            if (d.Z <= 0) {
                object.ContactFlags |= ContactBits::Landed;
            }
            if ((object.Flags & MotionFlags::Bounces) != 0) {
                float k = Vector3::Dot(v, normal);
                v -= normal * (1.8f * k);
            } else {
                v.Z = 0;
            }
        }
    } else {
        object.Position += d;
    }
    if (object.Position.Z < runtime_.ArenaFloor(object.Arena) - FallOutDepth) {
        runtime_.DestroyObject(object);
    }
}

// The object hangs from SwingPivot on a rope of SwingLength; Pitch is the swing angle. At every
// turn of the swing it picks a new yaw toward the target, which it then turns to slowly.
template <class Object>
void BasicObjectMotion<Object>::Swing(Object& object) {
    float before = object.SwingSpeed;
    object.SwingSpeed -= std::sin(ToRadians(object.Pitch)) * object.SwingGain;
    object.Pitch += object.SwingSpeed * object.SwingGain;
    float pitch = ToRadians(object.Pitch);
    float yaw = ToRadians(object.Yaw);
    float length = object.SwingLength;
    object.Position = object.SwingPivot + Vector3{length * std::sin(pitch) * std::cos(yaw),
                                                  length * std::sin(pitch) * std::sin(yaw),
                                                  -length * std::cos(pitch)};
    if (before * object.SwingSpeed <= 0) {
        object.Yaw = Wrap360(object.Yaw);
        float r = Wrap180(object.AngleTo(runtime_.TargetPosition()) - object.Yaw);
        if (r < -90) {
            r += 180;
        } else if (r > 90) {
            r -= 180;
        }
        object.SwingYaw = object.Yaw + std::clamp(r, -15.0f, 15.0f);
    }
    object.Yaw = ScalarMath::MoveTowardsOrStay(object.Yaw, object.SwingYaw, 1.0f / 3.0f);
    object.RopeColor = 1;
    object.RopeMask = 1;
    object.RopePoints[0] = object.Position;
    object.RopePoints[1] = object.SwingPivot;
}

template <class Object>
void BasicObjectMotion<Object>::UpdateCrusher(Object& object) {
    if ((object.Flags & MotionFlags::CrusherLanded) == 0) {
        Crush(object);
        if ((object.ContactFlags & ContactBits::Landed) == 0) {
            const auto& cow = object.CowTarget;
            Vector3 aim = cow && !cow->Dead ? cow->Position : runtime_.PlayerPosition();
            constexpr float step = 1.6666667f;
            object.Position.X = ScalarMath::MoveTowardsOrStay(object.Position.X, aim.X, step);
            object.Position.Y = ScalarMath::MoveTowardsOrStay(object.Position.Y, aim.Y, step);
            return;
        }
    }
    if ((object.ContactFlags & ContactBits::Landed) != 0) {
        object.Flags |= MotionFlags::CrusherLanded;
        object.ParameterTimer -= Dt;
        if (object.ParameterTimer < 0) {
            runtime_.KillObject(object, object.Yaw);
        }
    }
}

// Objects under the crusher's box lose 1000 health; the player under it takes 10. Either marks
// the crusher as having landed on something.
template <class Object>
void BasicObjectMotion<Object>::Crush(Object& object) {
    Formats::Box box = runtime_.WorldBox(object);
    bool crushed = false;
    std::vector<ObjectPtr> objects = runtime_.Objects();
    for (const ObjectPtr& other : objects) {
        if (other.get() == &object || other->Dead || other->Arena != object.Arena ||
            (other->Flags & (MotionFlags::NotCrushed | MotionFlags::CrusherLanded)) != 0 ||
            !BoxesOverlap(runtime_.WorldBox(*other), box)) {
            continue;
        }
        crushed = true;
        other->HitEvent = -3;
        other->HitType = -4;
        if (other->Health <= 64999) {
            other->Health -= 1000;
            if (other->Health < 1) {
                runtime_.KillObject(*other, object.AngleTo(other->Position));
            }
        }
    }
    if (BoxesOverlap(runtime_.PlayerBox(), box)) {
        runtime_.HurtPlayer(10);
        crushed = true;
    }
    if (crushed) {
        object.Flags |= MotionFlags::CrusherLanded;
    }
}

template <class Object>
void BasicObjectMotion<Object>::AdvanceAnimation(Object& object) {
    float before = object.AnimationTime;
    object.AdvanceAnimation(Dt);
    if (object.FrameSound.empty() || !object.Animation) {
        return;
    }
    auto frame = static_cast<float>(object.FrameSoundFrame);
    float after = before + object.AnimationRate * Dt * object.Animation->FramesPerSecond;
    if (before < frame && frame <= after) {
        runtime_.PlayObjectSound(object, object.FrameSound, 0);
        object.FrameSound.clear();
    }
}

// Rolls the basis about the horizontal axis across the move, by the distance over the radius,
// and makes it orthonormal again.
template <class Object>
void BasicObjectMotion<Object>::Roll(Object& object) {
    float dx = object.Position.X - object.PreviousPosition.X;
    float dy = object.Position.Y - object.PreviousPosition.Y;
    if (dx == 0 && dy == 0) {
        return;
    }
    float s = std::sqrt(dx * dx + dy * dy);
    float radius = object.RollRadius > 0 ? object.RollRadius : 1.0f;
    Matrix4x4 r = Matrix4x4::CreateFromAxisAngle({-dy / s, dx / s, 0}, s / radius);
    Matrix4x4 m = Matrix4x4::Multiply(object.RollingBasis, r);
    Vector3 row0 = Vector3::Normalize({m.M11, m.M12, m.M13});
    Vector3 row1{m.M21, m.M22, m.M23};
    row1 = Vector3::Normalize(row1 - row0 * Vector3::Dot(row1, row0));
    Vector3 row2 = Vector3::Cross(row0, row1);
    object.RollingBasis = Matrix4x4{row0.X, row0.Y, row0.Z, 0, row1.X, row1.Y, row1.Z, 0,
                                    row2.X, row2.Y, row2.Z, 0, 0,      0,      0,      1};
}

template <class Object>
void BasicObjectMotion<Object>::Bank(Object& object) {
    float d = Wrap180(object.Yaw - object.BankingYaw);
    object.BankingYaw = object.Yaw;
    constexpr std::uint32_t noBanking = MotionFlags::NoBanking | MotionFlags::Rolling | MotionFlags::NoBankingToo;
    if ((object.Flags & noBanking) == 0 && object.ThrownKind <= 0) {
        object.Roll = std::clamp(0.95f * (Wrap180(object.Roll) - std::clamp(d, -2.0f, 2.0f)), -10.0f, 10.0f);
    }
}

} // namespace Qor::Game::Scripts
