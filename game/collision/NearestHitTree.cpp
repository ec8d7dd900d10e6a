#include "game/collision/NearestHitTree.h"

#include "game/collision/PlaneIndex.h"

// GCC 12's AVX-512 headers leave a placeholder uninitialised on purpose, which its own
// uninitialised-use warning then reports from inside the header.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace Qor::Game::Collision {
namespace {

constexpr float Largest = std::numeric_limits<float>::max();
// Faces a leaf holds, the bins of a split, and the depth after which a split halves the faces by
// count (so that the tree's depth stays bounded).
constexpr std::size_t LeafFaces = 4;
constexpr int Bins = 12;
constexpr int BalancedAfter = 8;
// Entries of the cast's stack: all children of a box but one wait, on each level of the tree.
constexpr int StackSize = 256;
// The code of a walk that found no child to go on with.
constexpr std::int32_t NoChild = std::numeric_limits<std::int32_t>::min();
// The rounding room of a point the cast works out, per unit of the largest coordinate: the fine
// room where every face keeps within it of the planes above it, which keeps the cast's look past
// its nearest hit short, else the coarse one.
constexpr double FineRoundingPerUnit = 1.0 / 262144;
constexpr double CoarseRoundingPerUnit = 1.0 / 65536;
// The cast does not test a face's rectangle: a point that the crossing rule puts in a face lies
// within the face's corners in v, and in u within a few roundings of its largest coordinate. A
// face's rectangle must clear its corners by this much per unit of that coordinate (the walk's
// rectangles hold their room around the corners, far more).
constexpr float RectangleRoomPerUnit = 1.0f / (1 << 19);
// A block's word per face: the projection's coordinates U + 4 V in the low bits, then the number
// of the face's planes above, then the first of them in m_above. A face with more planes above,
// or a tree with more of them, is refused.
constexpr int AxesBits = 4;
constexpr int CountBits = 6;
constexpr std::uint32_t LargestCount = (1u << CountBits) - 1;
constexpr std::size_t LargestListed = std::size_t{1} << (32 - AxesBits - CountBits);
// A plane above a face is listed when a corner of the face lies within this many rooms of it
// (or behind it); a corner behind it by more than one room refuses the tree.
constexpr double ListedRooms = 3;
// How far behind the nearest hit another hit could be the walk's first, in rooms over the rate at
// which the segment leaves a plane; and how far the cast keeps looking behind the nearest hit, in
// rooms along the segment.
constexpr float WindowRooms = 8;
constexpr float LookBehindRooms = 512;

float Component(Vector3 v, int axis) {
    return PlaneIndex::Component(v, axis);
}

double Distance(const NearestHitTree::Plane& plane, const std::array<double, 3>& p) {
    return static_cast<double>(plane.Normal.X) * p[0] + static_cast<double>(plane.Normal.Y) * p[1] +
           static_cast<double>(plane.Normal.Z) * p[2] + static_cast<double>(plane.D);
}

// The plane's height across its projection at (u, v).
double Across(const NearestHitTree::Plane& plane, double u, double v) {
    const int across = 3 - plane.U - plane.V;
    return -(plane.D + Component(plane.Normal, plane.U) * u + Component(plane.Normal, plane.V) * v) / Component(plane.Normal, across);
}

std::array<double, 3> PointOf(const NearestHitTree::Plane& plane, double u, double v) {
    std::array<double, 3> p{};
    p[static_cast<std::size_t>(plane.U)] = u;
    p[static_cast<std::size_t>(plane.V)] = v;
    p[static_cast<std::size_t>(3 - plane.U - plane.V)] = Across(plane, u, v);
    return p;
}

// The room around a face's corners within which the crossing rule can put a point of the face.
float CornerRoom(const NearestHitTree::Face& face) {
    const float largest = std::max({std::fabs(face.U[0]), std::fabs(face.U[1]), std::fabs(face.U[2]), std::fabs(face.V[0]),
                                    std::fabs(face.V[1]), std::fabs(face.V[2])});
    return RectangleRoomPerUnit * (1 + 2 * largest);
}

// Whether the face's rectangle holds its corners with that room; an empty one leaves the face out
// of the tree.
bool ClearsCorners(const NearestHitTree::Face& face) {
    if (face.Area.IsEmpty()) {
        return true;
    }
    const auto [minU, maxU] = std::minmax({face.U[0], face.U[1], face.U[2]});
    const auto [minV, maxV] = std::minmax({face.V[0], face.V[1], face.V[2]});
    const float room = CornerRoom(face);
    return face.Area.MinX <= minU - room && face.Area.MinY <= minV - room && face.Area.MaxX >= maxU + room &&
           face.Area.MaxY >= maxV + room;
}

// A face's corners lifted onto its node's plane: the cast's point lies on that plane over the
// face's projection, whatever the corners' own distance from it.
NearestHitTree::Corners Lifted(const NearestHitTree::Plane& plane, const NearestHitTree::Face& face) {
    return {PointOf(plane, face.U[0], face.V[0]), PointOf(plane, face.U[1], face.V[1]), PointOf(plane, face.U[2], face.V[2])};
}

bool IsUsable(const NearestHitTree::Plane& plane) {
    return std::isfinite(plane.Normal.X) && std::isfinite(plane.Normal.Y) && std::isfinite(plane.Normal.Z) &&
           std::isfinite(plane.D) && plane.U >= 0 && plane.V >= 0 && plane.U != plane.V && plane.U + plane.V <= 3 &&
           Component(plane.Normal, 3 - plane.U - plane.V) != 0;
}

float NormalSize(Vector3 normal) {
    return std::fabs(normal.X) + std::fabs(normal.Y) + std::fabs(normal.Z);
}

// The walk's side of a plane with distances sFrom and sTo at the segment's ends, when the segment
// does not cross it: the side of the start, or for a start on the plane the side it goes to.
bool NearFront(float sFrom, float sTo) {
    return sFrom > 0 || (sFrom == 0 && sTo >= 0);
}

} // namespace

// A box in the first three lanes (the fourth is not read).
struct NearestHitTree::Extent {
    __m128 Min = _mm_set1_ps(Largest);
    __m128 Max = _mm_set1_ps(-Largest);

    void Add(__m128 low, __m128 high) {
        Min = _mm_min_ps(Min, low);
        Max = _mm_max_ps(Max, high);
    }
    void Add(const Extent& e) { Add(e.Min, e.Max); }
    Vector3 Low() const { return Lanes3(Min); }
    Vector3 High() const { return Lanes3(Max); }
    float HalfArea() const {
        const Vector3 low = Low();
        const Vector3 high = High();
        if (low.X > high.X) {
            return 0;
        }
        const Vector3 e = high - low;
        return e.X * e.Y + e.Y * e.Z + e.Z * e.X;
    }
    static Vector3 Lanes3(__m128 v) {
        alignas(16) float parts[4];
        _mm_store_ps(parts, v);
        return {parts[0], parts[1], parts[2]};
    }
};

// The faces as the boxes are laid out: per face the node the walk reaches it at (-1 for none) and
// its planes above in m_above, and the faces' boxes in their order in the leaves.
struct NearestHitTree::Layout {
    struct alignas(16) Item {
        float Min[4];
        float Max[4];
        std::int32_t Index;
        std::int32_t Bin;
    };
    const std::vector<Face>* Faces = nullptr;
    std::vector<std::int32_t> Nodes;
    std::vector<std::int32_t> AboveBegin;
    std::vector<std::int32_t> AboveEnd;
    std::vector<Item> Items;
};

// A run split in two: where the second half starts, and the halves' boxes and the boxes of their
// faces' centres.
struct NearestHitTree::Halves {
    std::size_t Middle;
    Extent Low;
    Extent High;
    Extent LowCentres;
    Extent HighCentres;
};

// The segment as the cast reads it, in the walk's arithmetic.
struct NearestHitTree::Segment {
    Vector3 From;
    Vector3 To;
    Vector3 Along;
    std::uint32_t Mask = 0;
    const std::vector<std::int32_t>* Flags = nullptr;
    // How far behind the nearest hit the cast keeps looking, as a part of the segment.
    float LookBehind = 0;
};

// The nearest hit so far and the parameter of the next one.
struct NearestHitTree::Hits {
    float Nearest = std::numeric_limits<float>::infinity();
    float Next = std::numeric_limits<float>::infinity();
    // The rate at which the segment leaves the hit's plane, and the size of its normal.
    float Rate = 0;
    float NormalSize = 0;
    std::int32_t AboveBegin = 0;
    std::int32_t AboveEnd = 0;
    std::int32_t Triangle = -1;
    Vector3 Point;
};

NearestHitTree::NearestHitTree(std::span<const Plane> planes, const std::vector<std::int32_t>& front,
                               const std::vector<std::int32_t>& back, const std::vector<Face>& faces) {
    for (const double roundingPerUnit : {FineRoundingPerUnit, CoarseRoundingPerUnit}) {
        if (Build(planes, front, back, faces, roundingPerUnit)) {
            return;
        }
        *this = NearestHitTree();
    }
}

bool NearestHitTree::Build(std::span<const Plane> planes, const std::vector<std::int32_t>& front,
                           const std::vector<std::int32_t>& back, const std::vector<Face>& faces, double roundingPerUnit) {
    if (planes.empty() || front.size() != planes.size() || back.size() != planes.size()) {
        return false;
    }
    m_planes.assign(planes.begin(), planes.end());
    std::vector<Corners> lifted(faces.size());
    double scale = 0;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const Face& face = faces[f];
        if (face.Node < 0 || static_cast<std::size_t>(face.Node) >= planes.size() || face.Triangle < 0 ||
            !IsUsable(planes[static_cast<std::size_t>(face.Node)]) || !ClearsCorners(face)) {
            return false;
        }
        lifted[f] = Lifted(planes[static_cast<std::size_t>(face.Node)], face);
        for (const auto& corner : lifted[f]) {
            for (const double part : corner) {
                // A part that is not a number would pass the largest's test unseen.
                if (!std::isfinite(part)) {
                    return false;
                }
                scale = std::max(scale, std::fabs(part));
            }
        }
    }
    if (scale > 1e12) {
        return false;
    }
    m_largestRayPart = static_cast<float>(2 * scale + 1);
    m_room = static_cast<float>((1 + 2 * scale) * roundingPerUnit);
    Layout layout;
    layout.Faces = &faces;
    if (!ListPlanesAbove(front, back, lifted, layout)) {
        return false;
    }
    LayOut(lifted, layout);
    return (Children - 1) * m_depth + 1 <= StackSize;
}

// Every face is measured against the planes above it that its subtree's box comes close to (the
// others are clear for all its faces). A node reached twice, or a face behind a plane above it by
// more than the room, refuses the tree; a face of a node the walk never reaches is left out.
bool NearestHitTree::ListPlanesAbove(const std::vector<std::int32_t>& front, const std::vector<std::int32_t>& back,
                                     const std::vector<Corners>& lifted, Layout& layout) {
    const std::vector<Face>& faces = *layout.Faces;
    const std::size_t nodeCount = m_planes.size();
    // The nodes depth first from node 0, each with the plane above it and its side of it.
    std::vector<std::int32_t> order;
    std::vector<Above> parentOf(nodeCount, Above{-1, 0});
    std::vector<std::uint8_t> seen(nodeCount, 0);
    std::vector<std::int32_t> pending{0};
    while (!pending.empty()) {
        const auto n = static_cast<std::size_t>(pending.back());
        pending.pop_back();
        if (n >= nodeCount || seen[n] != 0) {
            return false;
        }
        seen[n] = 1;
        order.push_back(static_cast<std::int32_t>(n));
        for (const std::int32_t side : {0, 1}) {
            const std::int32_t child = side != 0 ? front[n] : back[n];
            if (child >= 0) {
                if (static_cast<std::size_t>(child) >= nodeCount || !IsUsable(m_planes[n])) {
                    return false;
                }
                parentOf[static_cast<std::size_t>(child)] = {static_cast<std::int32_t>(n), side};
                pending.push_back(child);
            }
        }
    }
    // Each subtree's box of its faces' corners on their planes, children before parents.
    std::vector<std::array<double, 6>> boxes(nodeCount, {Largest, Largest, Largest, -Largest, -Largest, -Largest});
    layout.Nodes.assign(faces.size(), -1);
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const auto n = static_cast<std::size_t>(faces[f].Node);
        if (seen[n] == 0) {
            continue;
        }
        layout.Nodes[f] = faces[f].Node;
        for (const auto& corner : lifted[f]) {
            for (int axis = 0; axis < 3; ++axis) {
                boxes[n][axis] = std::min(boxes[n][axis], corner[axis]);
                boxes[n][3 + axis] = std::max(boxes[n][3 + axis], corner[axis]);
            }
        }
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const Above parent = parentOf[static_cast<std::size_t>(*it)];
        if (parent.Node >= 0) {
            auto& outer = boxes[static_cast<std::size_t>(parent.Node)];
            const auto& inner = boxes[static_cast<std::size_t>(*it)];
            for (int axis = 0; axis < 3; ++axis) {
                outer[axis] = std::min(outer[axis], inner[axis]);
                outer[3 + axis] = std::max(outer[3 + axis], inner[3 + axis]);
            }
        }
    }
    // The nearest distance on the side of a plane over a subtree's box.
    auto nearestOver = [&](const Above& above, const std::array<double, 6>& box) {
        const Plane& plane = m_planes[static_cast<std::size_t>(above.Node)];
        const double normal[3] = {plane.Normal.X, plane.Normal.Y, plane.Normal.Z};
        double middle = plane.D;
        double spread = 0;
        for (int axis = 0; axis < 3; ++axis) {
            middle += normal[axis] * (box[axis] + box[3 + axis]) / 2;
            spread += std::fabs(normal[axis]) * (box[3 + axis] - box[axis]) / 2;
        }
        return (above.Front != 0 ? middle : -middle) - spread;
    };
    auto roomOf = [&](const Above& above) {
        return static_cast<double>(NormalSize(m_planes[static_cast<std::size_t>(above.Node)].Normal)) * m_room;
    };
    // Down the tree, each node keeps the planes above it that its box comes close to (in near, from
    // nearBegin[n] to nearEnd[n]); a plane the box keeps clear of is clear for every face below.
    std::vector<std::int32_t> firstFace(nodeCount + 1, 0);
    for (std::size_t f = 0; f < faces.size(); ++f) {
        if (layout.Nodes[f] >= 0) {
            ++firstFace[static_cast<std::size_t>(layout.Nodes[f]) + 1];
        }
    }
    for (std::size_t n = 0; n < nodeCount; ++n) {
        firstFace[n + 1] += firstFace[n];
    }
    std::vector<std::int32_t> byNode(static_cast<std::size_t>(firstFace[nodeCount]));
    {
        std::vector<std::int32_t> next(firstFace.begin(), firstFace.end() - 1);
        for (std::size_t f = 0; f < faces.size(); ++f) {
            if (layout.Nodes[f] >= 0) {
                byNode[static_cast<std::size_t>(next[static_cast<std::size_t>(layout.Nodes[f])]++)] = static_cast<std::int32_t>(f);
            }
        }
    }
    std::vector<Above> near;
    std::vector<std::int32_t> nearBegin(nodeCount, 0);
    std::vector<std::int32_t> nearEnd(nodeCount, 0);
    layout.AboveBegin.assign(faces.size(), 0);
    layout.AboveEnd.assign(faces.size(), 0);
    for (const std::int32_t node : order) {
        const auto n = static_cast<std::size_t>(node);
        const Above parent = parentOf[n];
        nearBegin[n] = static_cast<std::int32_t>(near.size());
        if (parent.Node >= 0 && boxes[n][0] <= boxes[n][3]) {
            const auto p = static_cast<std::size_t>(parent.Node);
            for (std::int32_t k = nearBegin[p]; k <= nearEnd[p]; ++k) {
                const Above above = k < nearEnd[p] ? near[static_cast<std::size_t>(k)] : parent;
                if (nearestOver(above, boxes[n]) <= ListedRooms * roomOf(above)) {
                    near.push_back(above);
                }
            }
        }
        nearEnd[n] = static_cast<std::int32_t>(near.size());
        for (std::int32_t k = firstFace[n]; k < firstFace[n + 1]; ++k) {
            const auto f = static_cast<std::size_t>(byNode[static_cast<std::size_t>(k)]);
            layout.AboveBegin[f] = static_cast<std::int32_t>(m_above.size());
            for (std::int32_t j = nearBegin[n]; j < nearEnd[n]; ++j) {
                const Above above = near[static_cast<std::size_t>(j)];
                const Plane& plane = m_planes[static_cast<std::size_t>(above.Node)];
                const double room = roomOf(above);
                double nearest = std::numeric_limits<double>::infinity();
                for (const auto& corner : lifted[f]) {
                    const double s = Distance(plane, corner);
                    nearest = std::min(nearest, above.Front != 0 ? s : -s);
                }
                if (!(nearest >= -room)) {
                    return false;
                }
                if (nearest <= ListedRooms * room) {
                    m_above.push_back({plane.Normal, plane.D, above.Front});
                }
            }
            layout.AboveEnd[f] = static_cast<std::int32_t>(m_above.size());
            if (static_cast<std::uint32_t>(layout.AboveEnd[f] - layout.AboveBegin[f]) > LargestCount ||
                m_above.size() >= LargestListed) {
                return false;
            }
        }
    }
    return true;
}

// Each face's box holds the points that the crossing rule can put in the face: the box of its
// corners on the plane, grown by three times the corners' room (the plane's height changes by at
// most twice as much as the projection's coordinates), and by the room of a point worked out.
void NearestHitTree::LayOut(const std::vector<Corners>& lifted, Layout& layout) {
    const std::vector<Face>& faces = *layout.Faces;
    layout.Items.reserve(faces.size());
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const Face& face = faces[f];
        if (layout.Nodes[f] < 0 || face.Area.IsEmpty()) {
            continue;
        }
        const float growth = CornerRoom(face);
        Extent box;
        for (const auto& corner : lifted[f]) {
            const __m128 at = _mm_setr_ps(static_cast<float>(corner[0]), static_cast<float>(corner[1]), static_cast<float>(corner[2]), 0);
            box.Add(at, at);
        }
        const __m128 room = _mm_set1_ps(3 * growth + 4 * m_room);
        Layout::Item item{};
        _mm_store_ps(item.Min, _mm_sub_ps(box.Min, room));
        _mm_store_ps(item.Max, _mm_add_ps(box.Max, room));
        item.Index = static_cast<std::int32_t>(f);
        layout.Items.push_back(item);
    }
    if (layout.Items.empty()) {
        // Nothing to hit: one box whose children are all empty.
        m_boxes.resize(1);
        std::fill(m_boxes[0].Child, m_boxes[0].Child + Children, 0);
        Fill(m_boxes[0], nullptr, 0);
        return;
    }
    m_boxes.reserve(layout.Items.size() / 8 + 1);
    m_blocks.reserve(layout.Items.size() / 3 + 1);
    m_boxes.emplace_back();
    LayOutBox(layout, 0, layout.Items.size(), 1);
}

namespace {

// The boxes of a run of faces and of their centres.
template <class Items, class Box>
void BoxOf(const Items& items, std::size_t begin, std::size_t end, Box& box, Box& centres) {
    for (std::size_t k = begin; k < end; ++k) {
        const __m128 low = _mm_load_ps(items[k].Min);
        const __m128 high = _mm_load_ps(items[k].Max);
        const __m128 centre = _mm_mul_ps(_mm_add_ps(low, high), _mm_set1_ps(0.5f));
        box.Add(low, high);
        centres.Add(centre, centre);
    }
}

} // namespace

// Splits the run of faces in two where the binned surface area heuristic finds it cheapest along
// the centres' longest axis, or in half by count where that fails or the tree is deep.
NearestHitTree::Halves NearestHitTree::Split(Layout& layout, std::size_t begin, std::size_t end, const Extent& centres, int depth) {
    const Vector3 spreadLow = centres.Low();
    const Vector3 extent = centres.High() - spreadLow;
    const int axis = extent.X >= extent.Y && extent.X >= extent.Z ? 0 : (extent.Y >= extent.Z ? 1 : 2);
    const float low = Component(spreadLow, axis);
    const float width = Component(extent, axis);
    using Item = Layout::Item;
    const auto first = layout.Items.begin();
    auto halvesAt = [&](std::size_t middle) {
        Halves halves{middle, {}, {}, {}, {}};
        BoxOf(layout.Items, begin, middle, halves.Low, halves.LowCentres);
        BoxOf(layout.Items, middle, end, halves.High, halves.HighCentres);
        return halves;
    };
    auto byCount = [&] {
        const std::size_t half = begin + (end - begin) / 2;
        std::nth_element(first + static_cast<std::ptrdiff_t>(begin), first + static_cast<std::ptrdiff_t>(half),
                         first + static_cast<std::ptrdiff_t>(end),
                         [&](const Item& a, const Item& b) { return a.Min[axis] + a.Max[axis] < b.Min[axis] + b.Max[axis]; });
        return halvesAt(half);
    };
    if (!(width > 0) || depth > BalancedAfter) {
        return byCount();
    }
    // Bins by the centre along the axis: 2 centre = min + max, so the bin is (min + max - 2 low)
    // times Bins / (2 width).
    const float perUnit = Bins / (2 * width);
    const float twiceLow = 2 * low;
    std::array<Extent, Bins> binBoxes;
    std::array<Extent, Bins> binCentres;
    std::array<std::size_t, Bins> counts{};
    const __m128 half = _mm_set1_ps(0.5f);
    for (std::size_t k = begin; k < end; ++k) {
        Item& item = layout.Items[k];
        const int bin = std::clamp(static_cast<int>((item.Min[axis] + item.Max[axis] - twiceLow) * perUnit), 0, Bins - 1);
        item.Bin = bin;
        const __m128 itemLow = _mm_load_ps(item.Min);
        const __m128 itemHigh = _mm_load_ps(item.Max);
        const __m128 centre = _mm_mul_ps(_mm_add_ps(itemLow, itemHigh), half);
        binBoxes[static_cast<std::size_t>(bin)].Add(itemLow, itemHigh);
        binCentres[static_cast<std::size_t>(bin)].Add(centre, centre);
        ++counts[static_cast<std::size_t>(bin)];
    }
    std::array<float, Bins> leftCost{};
    Extent left;
    std::size_t leftCount = 0;
    for (int b = 0; b < Bins - 1; ++b) {
        left.Add(binBoxes[static_cast<std::size_t>(b)]);
        leftCount += counts[static_cast<std::size_t>(b)];
        leftCost[static_cast<std::size_t>(b)] = left.HalfArea() * static_cast<float>(leftCount);
    }
    Extent right;
    std::size_t rightCount = 0;
    float best = std::numeric_limits<float>::infinity();
    int bestBin = -1;
    for (int b = Bins - 1; b > 0; --b) {
        right.Add(binBoxes[static_cast<std::size_t>(b)]);
        rightCount += counts[static_cast<std::size_t>(b)];
        const float cost = leftCost[static_cast<std::size_t>(b - 1)] + right.HalfArea() * static_cast<float>(rightCount);
        if (rightCount < end - begin && cost < best) {
            best = cost;
            bestBin = b - 1;
        }
    }
    if (bestBin < 0) {
        return byCount();
    }
    const auto middle = std::partition(first + static_cast<std::ptrdiff_t>(begin), first + static_cast<std::ptrdiff_t>(end),
                                       [&](const Item& item) { return item.Bin <= bestBin; });
    const auto at = static_cast<std::size_t>(middle - first);
    if (at == begin || at == end) {
        return byCount();
    }
    Halves halves{at, {}, {}, {}, {}};
    for (int b = 0; b < Bins; ++b) {
        const bool lower = b <= bestBin;
        (lower ? halves.Low : halves.High).Add(binBoxes[static_cast<std::size_t>(b)]);
        (lower ? halves.LowCentres : halves.HighCentres).Add(binCentres[static_cast<std::size_t>(b)]);
    }
    return halves;
}

// Box index 0 is the root; a box's children are split from its run, the widest first, until there are
// sixteen or none is larger than a leaf.
std::int32_t NearestHitTree::LayOutBox(Layout& layout, std::size_t begin, std::size_t end, int depth) {
    m_depth = std::max(m_depth, depth);
    const auto self = static_cast<std::int32_t>(depth == 1 ? 0 : m_boxes.size());
    if (depth != 1) {
        m_boxes.emplace_back();
    }
    struct Run {
        std::size_t Begin;
        std::size_t End;
        Extent Box;
        Extent Centres;
    };
    std::vector<Run> runs{{begin, end, {}, {}}};
    BoxOf(layout.Items, begin, end, runs[0].Box, runs[0].Centres);
    while (runs.size() < Children) {
        std::size_t widest = runs.size();
        for (std::size_t r = 0; r < runs.size(); ++r) {
            if (runs[r].End - runs[r].Begin > LeafFaces &&
                (widest == runs.size() || runs[r].Box.HalfArea() > runs[widest].Box.HalfArea())) {
                widest = r;
            }
        }
        if (widest == runs.size()) {
            break;
        }
        const Run run = runs[widest];
        const Halves halves = Split(layout, run.Begin, run.End, run.Centres, depth);
        runs[widest] = {run.Begin, halves.Middle, halves.Low, halves.LowCentres};
        runs.push_back({halves.Middle, run.End, halves.High, halves.HighCentres});
    }
    Extent boxes[Children];
    Box box;
    std::fill(box.Child, box.Child + Children, 0);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        boxes[r] = runs[r].Box;
        box.Child[r] = runs[r].End - runs[r].Begin <= LeafFaces ? LayOutLeaf(layout, runs[r].Begin, runs[r].End)
                                                                : LayOutBox(layout, runs[r].Begin, runs[r].End, depth + 1);
    }
    Fill(box, boxes, static_cast<int>(runs.size()));
    m_boxes[static_cast<std::size_t>(self)] = box;
    return self;
}

// The children's boxes; a lane without a child has a box inside out.
void NearestHitTree::Fill(Box& box, const Extent* boxes, int count) {
    for (int r = 0; r < Children; ++r) {
        const Vector3 low = r < count ? boxes[r].Low() : Vector3{Largest, Largest, Largest};
        const Vector3 high = r < count ? boxes[r].High() : Vector3{-Largest, -Largest, -Largest};
        for (int axis = 0; axis < 3; ++axis) {
            box.Sides[0][axis][r] = Component(low, axis);
            box.Sides[1][axis][r] = Component(high, axis);
        }
    }
}

// A block of the run's faces; the lanes without one have a plane no segment crosses (its
// distance is not a number).
std::int32_t NearestHitTree::LayOutLeaf(const Layout& layout, std::size_t begin, std::size_t end) {
    Block block{};
    for (int lane = 0; lane < Lanes; ++lane) {
        block.D[lane] = std::numeric_limits<float>::quiet_NaN();
        block.Triangle[lane] = -1;
        block.Packed[lane] = 4;
    }
    for (std::size_t k = begin; k < end; ++k) {
        const auto lane = static_cast<int>(k - begin);
        const auto f = static_cast<std::size_t>(layout.Items[k].Index);
        const Face& face = (*layout.Faces)[f];
        const Plane& plane = m_planes[static_cast<std::size_t>(face.Node)];
        block.Normal[0][lane] = plane.Normal.X;
        block.Normal[1][lane] = plane.Normal.Y;
        block.Normal[2][lane] = plane.Normal.Z;
        block.D[lane] = plane.D;
        const auto count = static_cast<std::uint32_t>(layout.AboveEnd[f] - layout.AboveBegin[f]);
        block.Packed[lane] = static_cast<std::uint32_t>(plane.U + 4 * plane.V) | (count << AxesBits) |
                             (static_cast<std::uint32_t>(layout.AboveBegin[f]) << (AxesBits + CountBits));
        for (int c = 0; c < 3; ++c) {
            block.CornerU[c][lane] = face.U[c];
            block.CornerV[c][lane] = face.V[c];
        }
        block.Triangle[lane] = face.Triangle;
    }
    m_blocks.push_back(block);
    return -static_cast<std::int32_t>(m_blocks.size());
}

namespace {

__m128 Select(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// The coordinate of the point by each lane's axis.
__m128 ByAxis(__m128i axes, __m128 x, __m128 y, __m128 z) {
    const __m128 isX = _mm_castsi128_ps(_mm_cmpeq_epi32(axes, _mm_setzero_si128()));
    const __m128 isY = _mm_castsi128_ps(_mm_cmpeq_epi32(axes, _mm_set1_epi32(1)));
    return Select(isX, x, Select(isY, y, z));
}

// Each lane's normal times the point, summed as Vector3::Dot sums.
__m128 Dots(const float (&normal)[3][4], Vector3 p) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(normal[0]), _mm_set1_ps(p.X)), _mm_mul_ps(_mm_load_ps(normal[1]), _mm_set1_ps(p.Y))),
                      _mm_mul_ps(_mm_load_ps(normal[2]), _mm_set1_ps(p.Z)));
}

__m128 Distances(const float (&normal)[3][4], const float (&d)[4], Vector3 p) {
    return _mm_add_ps(Dots(normal, p), _mm_load_ps(d));
}

} // namespace

// Each lane as the walk's plane test: a crossing of the plane, the point where the segment
// crosses it, and that point in the face by the crossing rule (and so in its rectangle).
void NearestHitTree::TestBlock(const Block& block, const Segment& segment, Hits& hits) const {
    const __m128 zero = _mm_setzero_ps();
    const __m128 sFrom = Distances(block.Normal, block.D, segment.From);
    const __m128 sTo = Distances(block.Normal, block.D, segment.To);
    const int crossed = _mm_movemask_ps(_mm_cmplt_ps(_mm_mul_ps(sFrom, sTo), zero));
    if (crossed == 0) {
        return;
    }
    // The flags of a face the tests accept are read last: their lines load meanwhile.
    for (int lane = 0; lane < Lanes; ++lane) {
        _mm_prefetch(reinterpret_cast<const char*>(segment.Flags->data() + std::max(block.Triangle[lane], 0)), _MM_HINT_T0);
    }
    const __m128 q = Dots(block.Normal, segment.Along);
    const __m128 minusFrom = _mm_xor_ps(sFrom, _mm_set1_ps(-0.0f));
    const __m128 t = Select(_mm_cmpeq_ps(q, zero), _mm_set1_ps(1.0f), _mm_div_ps(minusFrom, q));
    const __m128 x = _mm_add_ps(_mm_set1_ps(segment.From.X), _mm_mul_ps(_mm_set1_ps(segment.Along.X), t));
    const __m128 y = _mm_add_ps(_mm_set1_ps(segment.From.Y), _mm_mul_ps(_mm_set1_ps(segment.Along.Y), t));
    const __m128 z = _mm_add_ps(_mm_set1_ps(segment.From.Z), _mm_mul_ps(_mm_set1_ps(segment.Along.Z), t));
    const __m128i packed = _mm_load_si128(reinterpret_cast<const __m128i*>(block.Packed));
    const __m128 u = ByAxis(_mm_and_si128(packed, _mm_set1_epi32(3)), x, y, z);
    const __m128 v = ByAxis(_mm_and_si128(_mm_srli_epi32(packed, 2), _mm_set1_epi32(3)), x, y, z);
    // The crossing rule, edge by edge from corner c to the next: an odd number of edges cross the
    // line through the point on its side u > 0.
    __m128 odd = zero;
    for (int c = 0; c < 3; ++c) {
        const int n = c == 2 ? 0 : c + 1;
        const __m128 du = _mm_sub_ps(_mm_load_ps(block.CornerU[c]), u);
        const __m128 dv = _mm_sub_ps(_mm_load_ps(block.CornerV[c]), v);
        const __m128 duNext = _mm_sub_ps(_mm_load_ps(block.CornerU[n]), u);
        const __m128 dvNext = _mm_sub_ps(_mm_load_ps(block.CornerV[n]), v);
        const __m128 across = _mm_xor_ps(_mm_cmpge_ps(dv, zero), _mm_cmpge_ps(dvNext, zero));
        const __m128 crossing = _mm_sub_ps(du, _mm_div_ps(_mm_mul_ps(_mm_sub_ps(duNext, du), dv), _mm_sub_ps(dvNext, dv)));
        odd = _mm_xor_ps(odd, _mm_and_ps(across, _mm_cmpgt_ps(crossing, zero)));
    }
    int found = crossed & _mm_movemask_ps(odd);
    if (found == 0) {
        return;
    }
    alignas(16) float rates[4];
    _mm_store_ps(rates, _mm_sub_ps(sTo, sFrom));
    alignas(16) float ts[4];
    alignas(16) float xs[4];
    alignas(16) float ys[4];
    alignas(16) float zs[4];
    _mm_store_ps(ts, t);
    _mm_store_ps(xs, x);
    _mm_store_ps(ys, y);
    _mm_store_ps(zs, z);
    for (; found != 0; found &= found - 1) {
        const int lane = __builtin_ctz(static_cast<unsigned>(found));
        const std::int32_t triangle = block.Triangle[lane];
        if ((static_cast<std::uint32_t>((*segment.Flags)[static_cast<std::size_t>(triangle)]) & segment.Mask) != 0) {
            continue;
        }
        const float at = ts[lane];
        if (at < hits.Nearest) {
            hits.Next = hits.Nearest;
            hits.Nearest = at;
            hits.Rate = std::fabs(rates[lane]);
            hits.NormalSize = NormalSize({block.Normal[0][lane], block.Normal[1][lane], block.Normal[2][lane]});
            hits.AboveBegin = static_cast<std::int32_t>(block.Packed[lane] >> (AxesBits + CountBits));
            hits.AboveEnd = hits.AboveBegin + static_cast<std::int32_t>((block.Packed[lane] >> AxesBits) & LargestCount);
            hits.Triangle = triangle;
            hits.Point = Vector3{xs[lane], ys[lane], zs[lane]};
        } else if (at < hits.Next) {
            hits.Next = at;
        }
    }
}

// Whether the nearest hit is the walk's first. The walk finds another hit before it only where
// the two part at a plane above it that the segment crosses, the other on the near side: then both
// lie close to that plane (each face is within the room of its side), so that the other lies
// within the window behind it, which is the room over the rate at which the segment leaves the
// plane. The plane may be the hit's own (the other below it on the near side), or one listed for
// its face. A listed plane the segment does not cross hides the hit when it is on the far side.
bool NearestHitTree::Decides(const Segment& segment, const Hits& hits) const {
    auto windowAt = [&](float normalSize, float rate) { return WindowRooms * normalSize * m_room / rate; };
    float window = windowAt(hits.NormalSize, hits.Rate);
    for (std::int32_t k = hits.AboveBegin; k < hits.AboveEnd; ++k) {
        const Listed& above = m_above[static_cast<std::size_t>(k)];
        const float sFrom = Vector3::Dot(above.Normal, segment.From) + above.D;
        const float sTo = Vector3::Dot(above.Normal, segment.To) + above.D;
        if (sFrom * sTo < 0) {
            if ((sFrom > 0) != (above.Front != 0)) {
                window = std::max(window, windowAt(NormalSize(above.Normal), std::fabs(sTo - sFrom)));
            }
        } else if ((sFrom == 0 && sTo == 0) || NearFront(sFrom, sTo) != (above.Front != 0)) {
            return false;
        }
    }
    return window <= segment.LookBehind / 2 && hits.Next > hits.Nearest + window;
}

// The slab test's terms for one cast: per axis the inverse of the segment's part (or a large factor
// for a part near zero), the near side of a box (0 its low side, 1 its high side), and the start
// moved by the room of a point worked out, towards the near side and the far side.
struct NearestHitTree::Slabs {
    alignas(16) float Inverse[4];
    alignas(16) float NearShift[4];
    alignas(16) float FarShift[4];
    int Near[3];
};

namespace {

// The children a segment meets before limit, a bit per lane, and where it enters each: four lanes
// at a time. Both forms work out each lane with the same operations in the same order, and hold the
// slab terms broadcast.
struct MeetByFours {
    __m128 Inverse[3];
    __m128 NearShift[3];
    __m128 FarShift[3];
    int Near[3];

    template <class Slabs>
    explicit MeetByFours(const Slabs& slabs) {
        for (int axis = 0; axis < 3; ++axis) {
            Inverse[axis] = _mm_set1_ps(slabs.Inverse[axis]);
            NearShift[axis] = _mm_set1_ps(slabs.NearShift[axis]);
            FarShift[axis] = _mm_set1_ps(slabs.FarShift[axis]);
            Near[axis] = slabs.Near[axis];
        }
    }
    template <class Box>
    int operator()(const Box& box, float limit, float* enters) const {
        int met = 0;
        for (int first = 0; first < 16; first += 4) {
            __m128 enter = _mm_setzero_ps();
            __m128 leave = _mm_set1_ps(limit);
            for (int axis = 0; axis < 3; ++axis) {
                const __m128 nearAt = _mm_load_ps(box.Sides[Near[axis]][axis] + first);
                const __m128 farAt = _mm_load_ps(box.Sides[1 - Near[axis]][axis] + first);
                enter = _mm_max_ps(enter, _mm_mul_ps(_mm_sub_ps(nearAt, NearShift[axis]), Inverse[axis]));
                leave = _mm_min_ps(leave, _mm_mul_ps(_mm_sub_ps(farAt, FarShift[axis]), Inverse[axis]));
            }
            met |= _mm_movemask_ps(_mm_cmple_ps(enter, leave)) << first;
            _mm_store_ps(enters + first, enter);
        }
        return met;
    }
};

#define QOR_AVX512_TARGET __attribute__((target("avx512f")))

// The same, sixteen lanes at a time.
struct MeetBySixteens {
    __m512 Inverse[3];
    __m512 NearShift[3];
    __m512 FarShift[3];
    int Near[3];

    template <class Slabs>
    QOR_AVX512_TARGET explicit MeetBySixteens(const Slabs& slabs) {
        for (int axis = 0; axis < 3; ++axis) {
            Inverse[axis] = _mm512_set1_ps(slabs.Inverse[axis]);
            NearShift[axis] = _mm512_set1_ps(slabs.NearShift[axis]);
            FarShift[axis] = _mm512_set1_ps(slabs.FarShift[axis]);
            Near[axis] = slabs.Near[axis];
        }
    }
    template <class Box>
    QOR_AVX512_TARGET int operator()(const Box& box, float limit, float* enters) const {
        __m512 enter = _mm512_setzero_ps();
        __m512 leave = _mm512_set1_ps(limit);
        for (int axis = 0; axis < 3; ++axis) {
            const __m512 nearAt = _mm512_load_ps(box.Sides[Near[axis]][axis]);
            const __m512 farAt = _mm512_load_ps(box.Sides[1 - Near[axis]][axis]);
            enter = _mm512_max_ps(enter, _mm512_mul_ps(_mm512_sub_ps(nearAt, NearShift[axis]), Inverse[axis]));
            leave = _mm512_min_ps(leave, _mm512_mul_ps(_mm512_sub_ps(farAt, FarShift[axis]), Inverse[axis]));
        }
        _mm512_store_ps(enters, enter);
        return static_cast<int>(_mm512_cmp_ps_mask(enter, leave, _CMP_LE_OQ));
    }
};

} // namespace

// Loads a child's lines ahead of its test: a child that waits on the stack, or the leaf the
// descent has reached.
inline void NearestHitTree::Prefetch(std::int32_t code) const {
    const char* line = code >= 0 ? reinterpret_cast<const char*>(m_boxes.data() + code)
                                 : reinterpret_cast<const char*>(m_blocks.data() + (-1 - code));
    for (std::size_t k = 0; k < (code >= 0 ? sizeof(Box) : sizeof(Block)); k += 64) {
        _mm_prefetch(line + k, _MM_HINT_T0);
    }
}

// The boxes nearest first: the nearest child met goes on, the others wait on the stack by where
// the segment enters them, the nearest on top; a child farther than the look-behind past the
// nearest hit so far is dropped.
template <class Meet>
[[gnu::always_inline]] inline void NearestHitTree::Traverse(const Segment& segment, Hits& hits, const Meet& meet) const {
    struct Entry {
        std::int32_t Code;
        float T;
    };
    Entry stack[StackSize];
    int top = 0;
    stack[top++] = {0, 0.0f};
    float limit = 1;
    while (top > 0) {
        const Entry entry = stack[--top];
        if (entry.T > limit) {
            continue;
        }
        std::int32_t code = entry.Code;
        while (code >= 0) {
            const Box& box = m_boxes[static_cast<std::size_t>(code)];
            alignas(64) float enters[Children];
            int met = meet(box, limit, enters);
            if (met == 0) {
                code = NoChild;
                break;
            }
            // The nearest child next; the others wait, the farthest deepest.
            int nearest = __builtin_ctz(static_cast<unsigned>(met));
            met &= met - 1;
            if (met == 0) {
                code = box.Child[nearest];
                continue;
            }
            const int base = top;
            for (; met != 0; met &= met - 1) {
                int lane = __builtin_ctz(static_cast<unsigned>(met));
                if (enters[lane] < enters[nearest]) {
                    std::swap(lane, nearest);
                }
                stack[top++] = {box.Child[lane], enters[lane]};
                Prefetch(box.Child[lane]);
                for (int k = top - 1; k > base && stack[k].T > stack[k - 1].T; --k) {
                    std::swap(stack[k], stack[k - 1]);
                }
            }
            code = box.Child[nearest];
        }
        if (code == NoChild) {
            continue;
        }
        Prefetch(code);
        TestBlock(m_blocks[static_cast<std::size_t>(-1 - code)], segment, hits);
        limit = std::min(1.0f, hits.Nearest + segment.LookBehind);
    }
}

void NearestHitTree::TraverseByFours(const Segment& segment, const Slabs& slabs, Hits& hits) const {
    Traverse(segment, hits, MeetByFours(slabs));
}

QOR_AVX512_TARGET void NearestHitTree::TraverseBySixteens(const Segment& segment, const Slabs& slabs, Hits& hits) const {
    Traverse(segment, hits, MeetBySixteens(slabs));
}

bool NearestHitTree::IsAvailable(BoxTest test) {
    if (test == BoxTest::Sixteens) {
        // The processor's features are read here, as a tree may be built before main runs.
        static const bool sixteens = [] {
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx512f") != 0;
        }();
        return sixteens;
    }
    return true;
}

NearestHitTree::BoxTest NearestHitTree::Fastest() {
    return IsAvailable(BoxTest::Sixteens) ? BoxTest::Sixteens : BoxTest::Fours;
}

std::int32_t NearestHitTree::Cast(Vector3 from, Vector3 to, std::uint32_t mask, const std::vector<std::int32_t>& flags, Vector3& hit) const {
    return Cast(from, to, mask, flags, hit, m_boxTest);
}

std::int32_t NearestHitTree::Cast(Vector3 from, Vector3 to, std::uint32_t mask, const std::vector<std::int32_t>& flags, Vector3& hit,
                                  BoxTest test) const {
    if (!(PlaneIndex::LargestPart(from, to) <= m_largestRayPart)) {
        return Undecided;
    }
    Segment segment;
    segment.From = from;
    segment.To = to;
    segment.Along = to - from;
    segment.Mask = mask;
    segment.Flags = &flags;
    const float length = segment.Along.Length();
    if (!(length > 0)) {
        return Undecided;
    }
    segment.LookBehind = LookBehindRooms * m_room / length;
    // The signs of the segment's parts follow no pattern from one cast to the next: the sides and
    // shifts are chosen without branches.
    const float room = 2 * m_room;
    const __m128 factor = _mm_setr_ps(PlaneIndex::SlabFactor(segment.Along.X), PlaneIndex::SlabFactor(segment.Along.Y),
                                      PlaneIndex::SlabFactor(segment.Along.Z), 1);
    const __m128 high = _mm_cmplt_ps(factor, _mm_setzero_ps());
    const __m128 start = _mm_setr_ps(from.X, from.Y, from.Z, 0);
    const __m128 shift = Select(high, _mm_set1_ps(-room), _mm_set1_ps(room));
    Slabs slabs;
    _mm_store_ps(slabs.Inverse, factor);
    _mm_store_ps(slabs.NearShift, _mm_add_ps(start, shift));
    _mm_store_ps(slabs.FarShift, _mm_sub_ps(start, shift));
    const int highs = _mm_movemask_ps(high);
    for (int axis = 0; axis < 3; ++axis) {
        slabs.Near[axis] = (highs >> axis) & 1;
    }
    Hits hits;
    if (test == BoxTest::Sixteens && IsAvailable(BoxTest::Sixteens)) {
        TraverseBySixteens(segment, slabs, hits);
    } else {
        TraverseByFours(segment, slabs, hits);
    }
    if (hits.Triangle < 0) {
        return -1;
    }
    if (!Decides(segment, hits)) {
        return Undecided;
    }
    hit = hits.Point;
    return hits.Triangle;
}

} // namespace Qor::Game::Collision
