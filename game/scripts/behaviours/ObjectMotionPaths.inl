// Script paths: starting, following and pacing (included by ObjectMotion.h). Path time advances
// by PathSpeed per tick; a looping path wraps one time unit before its last key and a run-once
// path ends two units before it.

namespace Qor::Game::Scripts {

template <class Object>
void BasicObjectMotion<Object>::StartPath(Object& object, std::int32_t path, float time, Vector3 origin) {
    object.Path = path;
    object.PathTime = time;
    object.PathOrigin = origin;
    object.PathStop = -1;
    object.Position = origin + PathKeyframe(path, time);
}

template <class Object>
void BasicObjectMotion<Object>::FollowPath(Object& object) {
    const std::int32_t path = object.Path;
    const auto count = static_cast<std::int64_t>(PathCount(path));
    if (count == 0) {
        // No last key to read: the path ends where the object stands.
        object.Path = 0;
        return;
    }
    const auto last = static_cast<float>(ScriptPaths::Duration(runtime_.ScriptData(), path,
                                                               static_cast<std::int32_t>(count - 1)));
    const std::int32_t stop = object.PathStop;
    if (stop >= 0 && RoundHalfAwayToInt32(object.PathTime) == stop) {
        return;
    }
    const auto stopTime = static_cast<float>(stop);
    float time = object.PathTime + object.PathSpeed;
    const bool once = (object.Flags & MotionFlags::PathOnce) != 0;
    if (object.PathSpeed >= 0) {
        if (stop >= 0 && object.PathTime <= stopTime && stopTime <= time) {
            time = stopTime;
        }
        if (once && time >= last - 2) {
            object.Path = 0;
            time = last - 2;
        } else if (!once && time >= last - 1) {
            time -= last - 1;
        }
    } else {
        if (stop >= 0 && time <= stopTime && stopTime <= object.PathTime) {
            time = stopTime;
        }
        if (time < 0) {
            if (once) {
                object.Path = 0;
                time = 0;
            } else {
                time += last - 1;
            }
        }
    }
    // The wrapped time is kept, so a looping path stays within its keys however long it runs.
    object.PathTime = time;

    Vector3 target = object.PathOrigin + PathKeyframe(path, time);
    Vector3& p = object.Position;
    if ((object.Flags & MotionFlags::KeepYaw) == 0 &&
        std::fabs(target.X - p.X) + std::fabs(target.Y - p.Y) > 1.0f / 60.0f) {
        object.Yaw = Wrap360(ToDegrees(std::atan2(target.Y - p.Y, target.X - p.X)) + object.PathYawOffset);
    }
    if ((object.Flags & MotionFlags::PathPushes) != 0) {
        object.Push.X += (target.X - p.X) * 30.0f;
        object.Push.Y += (target.Y - p.Y) * 30.0f;
    } else {
        p = target;
    }
}

// Speeds the path up while the object trails the player along its heading by more than the
// distance (plus 5), slows it while it leads by less (minus 5).
template <class Object>
void BasicObjectMotion<Object>::PacePath(Object& object) {
    const auto& speeds = object.PathSpeeds;
    float distance = speeds.at(0);
    float s1 = speeds.at(1);
    float s2 = speeds.at(2);
    float s3 = speeds.at(3);
    Vector3 player = runtime_.PlayerPosition();
    float yaw = ToRadians(object.Yaw);
    float lead = (object.Position.X - player.X) * std::cos(yaw) + (object.Position.Y - player.Y) * std::sin(yaw);
    float wanted = lead > distance + 5 ? s1 : lead < distance - 5 ? s3 : s2;
    float k = (s3 - s1) * Dt * 0.5f;
    if (!(wanted < object.PathSpeed)) {
        object.PathSpeed = ScalarMath::Min(object.PathSpeed + k, wanted);
    } else {
        object.PathSpeed = ScalarMath::Max(object.PathSpeed - k, wanted);
    }
}

} // namespace Qor::Game::Scripts
