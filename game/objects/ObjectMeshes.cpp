// The meshes, part boxes and part ray test of script objects. Posing a model and boxing its parts
// is costly, so the results live in process-wide caches keyed by (model, animation) and shared by
// every object and every frame.

#include "game/objects/QorObject.h"

#include "game/objects/ScriptGeometry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <utility>

namespace Qor::Game::Objects {
namespace {

using ModelKey = std::shared_ptr<const Formats::Model>;
using AnimationKey = std::shared_ptr<const Formats::ModelAnimation>;
// Ordered by the model's identity, then the animation's.
using PairKey = std::pair<ModelKey, AnimationKey>;
using BoxFrames = std::vector<std::vector<PartBox>>;

// Map nodes never move, so references into the values stay valid until the caches are cleared.
struct MeshCaches {
    std::mutex Lock;
    std::map<PairKey, Formats::ModelAnimation::PoseFrames> Animated;
    std::map<ModelKey, PartMeshes> Static;
};

struct BoxCache {
    std::mutex Lock;
    std::map<PairKey, BoxFrames> Boxes;
};

MeshCaches g_meshes;
BoxCache g_boxes;
// Counts the clearings of the box cache: frames found before one are gone after it.
std::atomic<std::uint64_t> g_boxGeneration{1};

const PartMeshes& EmptyMeshes() {
    static const PartMeshes empty;
    return empty;
}

const std::vector<PartBox>& EmptyBoxes() {
    static const std::vector<PartBox> empty;
    return empty;
}

PartBox BoxOf(const std::vector<Vector3>& vertices) {
    if (vertices.empty()) {
        return {};
    }
    PartBox box{vertices.front(), vertices.front(), true};
    for (const Vector3& v : vertices) {
        box.Min = Vector3::Min(box.Min, v);
        box.Max = Vector3::Max(box.Max, v);
    }
    return box;
}

std::vector<PartBox> BoxesOf(const PartMeshes& meshes) {
    std::vector<PartBox> boxes;
    boxes.reserve(meshes.size());
    for (const std::vector<Vector3>& vertices : meshes) {
        boxes.push_back(BoxOf(vertices));
    }
    return boxes;
}

Vector3 Centre(Vector3 min, Vector3 max) {
    return (min + max) * 0.5f;
}

// Segment parameter of the segment origin + t * d, t in 0..1, on the triangle, or nothing.
std::optional<float> SegmentTriangle(Vector3 origin, Vector3 d, Vector3 a, Vector3 b, Vector3 c) {
    const Vector3 edge1 = b - a;
    const Vector3 edge2 = c - a;
    const Vector3 p = Vector3::Cross(d, edge2);
    const float det = Vector3::Dot(edge1, p);
    if (std::fabs(det) < 1e-9f) {
        return std::nullopt;
    }
    const float inverse = 1.0f / det;
    const Vector3 s = origin - a;
    const float u = Vector3::Dot(s, p) * inverse;
    if (u < 0) {
        return std::nullopt;
    }
    const Vector3 q = Vector3::Cross(s, edge1);
    const float v = Vector3::Dot(d, q) * inverse;
    if (v < 0 || u + v > 1) {
        return std::nullopt;
    }
    const float t = Vector3::Dot(edge2, q) * inverse;
    if (!(t >= 0 && t <= 1)) {
        return std::nullopt;
    }
    return t;
}

// False for a triangle the model reader marked (a corner outside its part's vertices) and for
// one whose corners lie outside the posed vertices.
bool TriangleUsable(const Formats::Model::Part& part, std::size_t triangle, const std::vector<Vector3>& vertices,
                    const std::int32_t* corners) {
    if (triangle < part.MarkedTriangles.size() && part.IsTriangleMarked(static_cast<std::int32_t>(triangle))) {
        return false;
    }
    for (int k = 0; k < 3; ++k) {
        if (corners[k] < 0 || static_cast<std::size_t>(corners[k]) >= vertices.size()) {
            return false;
        }
    }
    return true;
}

// The part boxes of every frame of the animation (one entry without one), built on first use.
const BoxFrames& CachedBoxFrames(const ModelKey& model, const AnimationKey& animation) {
    std::lock_guard lock(g_boxes.Lock);
    auto found = g_boxes.Boxes.find({model, animation});
    if (found == g_boxes.Boxes.end()) {
        BoxFrames built;
        if (animation) {
            for (const PartMeshes& frame : QorObject::AnimatedMeshes(model, animation)) {
                built.push_back(BoxesOf(frame));
            }
        } else {
            built.push_back(BoxesOf(QorObject::StaticMeshes(model)));
        }
        found = g_boxes.Boxes.emplace(PairKey{model, animation}, std::move(built)).first;
    }
    return found->second;
}

} // namespace

const Formats::ModelAnimation::PoseFrames& QorObject::AnimatedMeshes(const ModelPtr& model,
                                                                     const AnimationPtr& animation) {
    std::lock_guard lock(g_meshes.Lock);
    auto found = g_meshes.Animated.find({model, animation});
    if (found == g_meshes.Animated.end()) {
        found = g_meshes.Animated.emplace(PairKey{model, animation}, animation->Pose(*model)).first;
    }
    return found->second;
}

const PartMeshes& QorObject::StaticMeshes(const ModelPtr& model) {
    std::lock_guard lock(g_meshes.Lock);
    auto found = g_meshes.Static.find(model);
    if (found == g_meshes.Static.end()) {
        found = g_meshes.Static.emplace(model, model->GetPartVertices()).first;
    }
    return found->second;
}

void QorObject::ClearCaches() {
    {
        std::lock_guard lock(g_meshes.Lock);
        g_meshes.Animated.clear();
        g_meshes.Static.clear();
    }
    std::lock_guard lock(g_boxes.Lock);
    g_boxes.Boxes.clear();
    g_boxGeneration.fetch_add(1, std::memory_order_acq_rel);
}

void QorObject::WarmPartBoxes(const ModelPtr& model, const AnimationPtr& animation) {
    auto object = std::make_shared<QorObject>();
    object->Model = model;
    object->Animation = animation;
    object->PartBoxes();
}

std::int32_t QorObject::CachedFrame(std::size_t frameCount) const {
    if (AnimationFrame < 0 || static_cast<std::size_t>(AnimationFrame) >= frameCount) {
        return -1;
    }
    return AnimationFrame;
}

const PartMeshes& QorObject::FrameMeshes() const {
    if (!Model) {
        return EmptyMeshes();
    }
    if (Animation) {
        const Formats::ModelAnimation::PoseFrames& frames = AnimatedMeshes(Model, Animation);
        const std::int32_t frame = CachedFrame(frames.size());
        if (frame >= 0) {
            return frames[static_cast<std::size_t>(frame)];
        }
        // An animation without that frame (one of no frames) shows the model as stored.
    }
    return StaticMeshes(Model);
}

PartMeshes QorObject::VisibleMeshes() const {
    PartMeshes meshes = FrameMeshes();
    if (HiddenParts != 0) {
        for (std::size_t i = 0; i < meshes.size(); ++i) {
            if ((HiddenParts & PartBit(static_cast<std::int32_t>(i))) != 0) {
                meshes[i].clear();
            }
        }
    }
    return meshes;
}

// The cache holds the model and the animation of every entry, so neither can be freed (and its
// address reused) before a clearing: equal addresses of the same generation mean the same entry.
const QorObject::PartBoxFrames& QorObject::BoxFrames(BoxFramesMemo& memo, const AnimationPtr& animation) const {
    const std::uint64_t generation = g_boxGeneration.load(std::memory_order_acquire);
    if (memo.Frames == nullptr || memo.Model != Model.get() || memo.Animation != animation.get() ||
        memo.Generation != generation) {
        memo = BoxFramesMemo{Model.get(), animation.get(), generation, &CachedBoxFrames(Model, animation)};
    }
    return *memo.Frames;
}

const std::vector<PartBox>& QorObject::PartBoxes() const {
    if (!Model) {
        return EmptyBoxes();
    }
    if (Animation) {
        const PartBoxFrames& frames = BoxFrames(m_animatedBoxes, Animation);
        const std::int32_t frame = CachedFrame(frames.size());
        if (frame >= 0) {
            return frames[static_cast<std::size_t>(frame)];
        }
        // As FrameMeshes: without that frame, the boxes of the model as stored.
    }
    return BoxFrames(m_storedBoxes, nullptr).front();
}

Formats::Box QorObject::LocalBox() const {
    if (!Model) {
        return {};
    }
    const std::vector<PartBox>& boxes = PartBoxes();
    std::optional<Formats::Box> box;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (!boxes[i].Valid || (HiddenParts & PartBit(static_cast<std::int32_t>(i))) != 0) {
            continue;
        }
        box = box ? Formats::Box{Vector3::Min(box->Min, boxes[i].Min), Vector3::Max(box->Max, boxes[i].Max)}
                  : Formats::Box{boxes[i].Min, boxes[i].Max};
    }
    return box ? *box : Model->Bounds;
}

std::int32_t QorObject::FindPart(const std::string& name) const {
    if (!Model) {
        return -1;
    }
    for (std::size_t i = 0; i < Model->Parts.size(); ++i) {
        if (Model->Parts[i]->Name == name) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

Vector3 QorObject::PartPoint(std::int32_t index) const {
    if (!Model || index < 0 || static_cast<std::size_t>(index) >= Model->Points.size()) {
        return Position;
    }
    const auto i = static_cast<std::size_t>(index);
    Vector3 point = Model->Points[i];
    if (Animation && Animation->FrameCount > 0 && i < Animation->PointFrames.size() &&
        !Animation->PointFrames[i].empty()) {
        const std::vector<Vector3>& track = Animation->PointFrames[i];
        const auto last = static_cast<std::int32_t>(track.size()) - 1;
        point = track[static_cast<std::size_t>(std::clamp(AnimationFrame, 0, last))];
    }
    return Scripts::RotateYaw(point * Scale, Yaw) + Position;
}

Vector3 QorObject::PartCenter(std::int32_t index) const {
    if (index < 0 || !Model) {
        return Position;
    }
    const auto i = static_cast<std::size_t>(index);
    const PartMeshes& meshes = FrameMeshes();
    if (i >= meshes.size() || meshes[i].empty()) {
        if (i >= Model->Parts.size()) {
            return Position;
        }
        const Formats::Box& stored = Model->Parts[i]->Bounds;
        return Scripts::RotateYaw(Centre(stored.Min, stored.Max) * Scale, Yaw) + Position;
    }
    const PartBox box = BoxOf(meshes[i]);
    return Vector3::Transform(Centre(box.Min, box.Max), WorldMatrix());
}

std::optional<float> QorObject::RaycastPart(std::int32_t part, Vector3 from, Vector3 to) const {
    const PartMeshes& meshes = FrameMeshes();
    if (part < 0 || static_cast<std::size_t>(part) >= meshes.size() ||
        static_cast<std::size_t>(part) >= Model->Parts.size()) {
        return std::nullopt;
    }
    const Formats::Model::Part& modelPart = *Model->Parts[static_cast<std::size_t>(part)];
    const std::vector<std::int32_t>& indices = modelPart.Indices;
    const Matrix4x4 world = WorldMatrix();
    Matrix4x4 inverse;
    if (indices.size() < 3 || !Matrix4x4::Invert(world, inverse)) {
        return std::nullopt;
    }
    // The segment goes into object space, so the model's vertices are never transformed.
    const Vector3 origin = Vector3::Transform(from, inverse);
    const Vector3 d = Vector3::Transform(to, inverse) - origin;
    const std::vector<Vector3>& vertices = meshes[static_cast<std::size_t>(part)];
    float best = std::numeric_limits<float>::max();
    for (std::size_t t = 0; 3 * t + 2 < indices.size(); ++t) {
        const std::int32_t* corners = &indices[3 * t];
        if (!TriangleUsable(modelPart, t, vertices, corners)) {
            continue;
        }
        const std::optional<float> hit =
            SegmentTriangle(origin, d, vertices[static_cast<std::size_t>(corners[0])],
                            vertices[static_cast<std::size_t>(corners[1])], vertices[static_cast<std::size_t>(corners[2])]);
        if (hit && *hit < best) {
            best = *hit;
        }
    }
    if (best == std::numeric_limits<float>::max()) {
        return std::nullopt;
    }
    return Vector3::Transform(origin + d * best, world).Z;
}

} // namespace Qor::Game::Objects
