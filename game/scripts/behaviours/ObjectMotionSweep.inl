// The sweep of one object through its arena's collision (included by ObjectMotion.h). The swept
// box is half as wide as the model's yaw-turned box; moving only sideways its bottom rides 0.5
// above the position, moving vertically a non-rolling object's box reaches HeightOffset lower.

namespace Qor::Game::Scripts {

template <class Object>
typename BasicObjectMotion<Object>::SweepResult BasicObjectMotion<Object>::Sweep(Object& object, Vector3 d) {
    std::shared_ptr<Collision::Bsp> bsp = runtime_.GetArenaBsp(object.Arena);
    if (!bsp) {
        object.Position += d;
        return {Vector3::Zero(), false};
    }
    Vector3 min{-1, -1, 0};
    Vector3 max{1, 1, 4};
    if (object.Model) {
        Formats::Box local = object.LocalBox();
        min = local.Min;
        max = local.Max;
    }
    float yaw = ToRadians(object.Yaw);
    float s = std::sin(yaw);
    float c = std::cos(yaw);
    bool rolling = (object.Flags & MotionFlags::Rolling) != 0;
    float raise = rolling ? object.HeightOffset : 0.0f;
    Vector3 centre = RotateYawBy((min + max) / 2.0f, Vector2{c, s});
    float top = max.Z * object.Scale + raise;
    float hz = top >= 0.5f ? top / 2.0f : 0.25f;
    float base = (d.Z == 0 ? 0.5f : 0.05f) + hz;
    if (d.Z != 0) {
        float k = (object.HeightOffset - raise) / 2.0f;
        hz += k;
        base -= k;
    }
    float ex = (max.X - min.X) * object.Scale;
    float ey = (max.Y - min.Y) * object.Scale;
    Vector3 half{(std::fabs(c) * ex + std::fabs(s) * ey) * 0.25f, (std::fabs(s) * ex + std::fabs(c) * ey) * 0.25f, hz};

    contactRecorded_ = false;
    currentBsp_ = bsp.get();
    Vector3 start{object.Position.X + object.Scale * centre.X, object.Position.Y + object.Scale * centre.Y,
                  object.Position.Z + base};
    if (!contactCallback_) {
        contactCallback_ = [this](Collision::Bsp::Contact contact) { OnContact(contact); };
    }
    Vector3 reached;
    std::int32_t node = -1;
    bsp->Sweep(start, start + d, half, 2, 0.75f, reached, node, contactCallback_);
    object.Position += reached - start;
    return {lastContactNormal_, contactRecorded_};
}

// Only the first contact of a sweep counts; a contact without a node stands for a level floor.
template <class Object>
void BasicObjectMotion<Object>::OnContact(const Collision::Bsp::Contact& contact) {
    if (contactRecorded_) {
        return;
    }
    bool known = contact.Node >= 0 && currentBsp_ && contact.Node < currentBsp_->NodeCount();
    lastContactNormal_ = known ? currentBsp_->NodeAt(contact.Node).Normal : Vector3::UnitZ();
    contactRecorded_ = true;
}

} // namespace Qor::Game::Scripts
