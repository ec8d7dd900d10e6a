// The part fit against a least-squares solution the test works out on its own, in double
// precision, over the samples as they are defined: the vertices, then per triangle its centre
// moved along its normal by the square root of twice its area.

#include "game/mods/PartFit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace Qor::Game::Mods {
namespace {

using Triangles = std::vector<std::int32_t>;
using Points = std::vector<Vector3>;

// Kept in double so that the reference solution carries far less rounding than the float fit it is
// compared with.
struct Point {
    double X = 0, Y = 0, Z = 0;
};

// The samples of the vertices, in double.
std::vector<Point> SamplesOf(const Points& vertices, const Triangles& triangles) {
    // Vertices come first, so a triangle's corner index is also the index of that corner's sample
    // here.
    std::vector<Point> samples;
    for (const Vector3& v : vertices) {
        samples.push_back({v.X, v.Y, v.Z});
    }
    // Indices are read three at a time and a shorter rest is ignored. They are not range checked,
    // so callers must pass corners that lie within the vertices. The corners are copied by value
    // because the push_back below may move the vector's storage.
    for (std::size_t t = 0; t + 3 <= triangles.size(); t += 3) {
        const Point a = samples[static_cast<std::size_t>(triangles[t])];
        const Point b = samples[static_cast<std::size_t>(triangles[t + 1])];
        const Point c = samples[static_cast<std::size_t>(triangles[t + 2])];
        const Point u{b.X - a.X, b.Y - a.Y, b.Z - a.Z};
        const Point w{c.X - a.X, c.Y - a.Y, c.Z - a.Z};
        const Point n{u.Y * w.Z - u.Z * w.Y, u.Z * w.X - u.X * w.Z, u.X * w.Y - u.Y * w.X};
        // The normal n is as long as twice the area, and the fourth root of its squared length is
        // the square root of that length. Dividing n by it leaves a vector of length sqrt(|n|).
        // For legs 1 and 2, n = (0, 0, 2), scale = 4^0.25 = 1.414 and the offset is 1.414. The
        // triangle needs an area: a zero normal would give 0 / 0.
        const double scale = std::pow(n.X * n.X + n.Y * n.Y + n.Z * n.Z, 0.25);
        samples.push_back({(a.X + b.X + c.X) / 3 + n.X / scale, (a.Y + b.Y + c.Y) / 3 + n.Y / scale,
                           (a.Z + b.Z + c.Z) / 3 + n.Z / scale});
    }
    return samples;
}

// The 4 x 3 map W minimising the sum of |(p, 1) W - q|^2, rows 0-2 the linear part and row 3 the
// translation, from the normal equations solved by Gaussian elimination with pivoting.
std::array<std::array<double, 3>, 4> LeastSquares(const std::vector<Point>& from, const std::vector<Point>& to) {
    // The left four columns collect the sums of x times x transposed, the right three the sums of
    // x times y. Elimination then solves for the X, Y and Z columns of W together.
    double a[4][7] = {};
    for (std::size_t j = 0; j < from.size(); ++j) {
        // The constant 1 as fourth component is what makes row 3 of the result a translation.
        const double x[4] = {from[j].X, from[j].Y, from[j].Z, 1};
        const double y[3] = {to[j].X, to[j].Y, to[j].Z};
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                a[r][c] += x[r] * x[c];
            }
            for (int c = 0; c < 3; ++c) {
                a[r][4 + c] += x[r] * y[c];
            }
        }
    }
    for (int col = 0; col < 4; ++col) {
        // The largest entry at or below the diagonal becomes the pivot, which keeps the divisor
        // away from zero and the rounding small. The samples must not all lie in one plane, or
        // some column has no usable pivot.
        int pivot = col;
        for (int r = col + 1; r < 4; ++r) {
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) {
                pivot = r;
            }
        }
        std::swap(a[col], a[pivot]);
        // Rows above the pivot are cleared as well as those below, so the left part ends up
        // diagonal and no back substitution is needed.
        for (int r = 0; r < 4; ++r) {
            if (r != col) {
                // The factor is taken before the inner loop because its first step, c == col,
                // overwrites a[r][col]. Columns left of col are already zero in the pivot row and
                // can be skipped.
                const double f = a[r][col] / a[col][col];
                for (int c = col; c < 7; ++c) {
                    a[r][c] -= f * a[col][c];
                }
            }
        }
    }
    std::array<std::array<double, 3>, 4> w{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            w[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = a[r][4 + c] / a[r][r];
        }
    }
    return w;
}

// Points are row vectors, so the translation sits in the fourth row. The fourth column is compared
// exactly: an affine map must have 0, 0, 0, 1 there, with no rounding to allow for.
void ExpectMatrixNear(const Matrix4x4& m, const std::array<std::array<double, 3>, 4>& w, double tolerance) {
    const float rows[4][3] = {{m.M11, m.M12, m.M13}, {m.M21, m.M22, m.M23}, {m.M31, m.M32, m.M33}, {m.M41, m.M42, m.M43}};
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_NEAR(rows[r][c], w[r][c], tolerance) << "row " << r << " column " << c;
        }
    }
    EXPECT_EQ(m.M14, 0.0f);
    EXPECT_EQ(m.M24, 0.0f);
    EXPECT_EQ(m.M34, 0.0f);
    EXPECT_EQ(m.M44, 1.0f);
}

Points Mapped(const Points& points, const Matrix4x4& map) {
    Points out;
    for (const Vector3& p : points) {
        out.push_back(Vector3::Transform(p, map));
    }
    return out;
}

// Ten vertices of an irregular part with four triangles.
Points TenVertices() {
    return {{0, 0, 0}, {2, 0, 0.5f}, {0, 3, 0}, {1, 1, 2}, {-1, 2, 1}, {3, 2, -1}, {0.5f, -1, 1}, {2, 3, 2}, {-2, 0, -1}, {1, 2, 3}};
}
// Corner indices into TenVertices, three per triangle. They stay within 0 to 9 and each triangle
// has an area, as SamplesOf requires.
const Triangles FourTriangles = {0, 1, 2, 3, 4, 5, 6, 7, 8, 1, 5, 9};

// The rotation is applied first and the translation second, in row vector order. Lengths and areas
// are kept, so the offset centres move along with the vertices and one map can meet all the
// samples.
Matrix4x4 RigidMotion() {
    return Matrix4x4::CreateFromAxisAngle(Vector3::Normalize({1, 2, 3}), 0.7f) *
           Matrix4x4::CreateTranslation({4, -2, 1.5f});
}

// Areas and normals change under this map, so the offset centre of a moved triangle is in general
// not the moved offset centre. The vertex (1, 0, 0) goes to (2, 0.5, 0) + (1, 2, -3) = (3, 2.5,
// -3).
Matrix4x4 StretchAndShear() {
    Matrix4x4 m = Matrix4x4::Identity();
    m.M11 = 2;
    m.M12 = 0.5f;
    m.M23 = 0.3f;
    m.M33 = 0.5f;
    m.M31 = -0.25f;
    m.M41 = 1;
    m.M42 = 2;
    m.M43 = -3;
    return m;
}

TEST(PartFitTests, FitsMatchTheLeastSquaresSolutionOfTheSamples) {
    struct Case {
        const char* name;
        Points base;
        Triangles triangles;
        Matrix4x4 motion;
        bool reproduces; // the motion carries every vertex onto its frame position
    };
    // The single triangles show the least input that can be solved: three vertices in a plane plus
    // one centre lifted out of it give four samples, just enough for the twelve unknowns.
    const Case cases[] = {
        {"rigid, ten vertices", TenVertices(), FourTriangles, RigidMotion(), true},
        {"rigid, no triangles", TenVertices(), {}, RigidMotion(), true},
        {"stretched and sheared, no triangles", TenVertices(), {}, StretchAndShear(), true},
        {"stretched and sheared, four triangles", TenVertices(), FourTriangles, StretchAndShear(), false},
        {"one triangle, rigid", {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}}, {0, 1, 2}, RigidMotion(), true},
        {"one triangle, stretched", {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}}, {0, 1, 2}, StretchAndShear(), false},
    };
    for (const Case& c : cases) {
        PartFit fit(c.base, c.triangles);
        EXPECT_TRUE(fit.HasInverse) << c.name;
        const Points frame = Mapped(c.base, c.motion);
        const Matrix4x4 m = fit.Fit(frame);
        ExpectMatrixNear(m, LeastSquares(SamplesOf(c.base, c.triangles), SamplesOf(frame, c.triangles)), 1e-4);
        // Vertices are compared only where the motion itself fits every sample: it is rigid, or
        // there are no triangle centres to disagree with it. Otherwise the fit may trade vertex
        // error against centre error.
        if (c.reproduces) {
            for (std::size_t i = 0; i < c.base.size(); ++i) {
                const Vector3 p = Vector3::Transform(c.base[i], m);
                EXPECT_NEAR(p.X, frame[i].X, 1e-4) << c.name << " vertex " << i;
                EXPECT_NEAR(p.Y, frame[i].Y, 1e-4) << c.name << " vertex " << i;
                EXPECT_NEAR(p.Z, frame[i].Z, 1e-4) << c.name << " vertex " << i;
            }
        }
        // The base centroid lands on the frame's sample centroid.
        const std::vector<Point> samples = SamplesOf(frame, c.triangles);
        Point centroid;
        for (const Point& s : samples) {
            centroid = {centroid.X + s.X / static_cast<double>(samples.size()),
                        centroid.Y + s.Y / static_cast<double>(samples.size()),
                        centroid.Z + s.Z / static_cast<double>(samples.size())};
        }
        // A least-squares fit with a free translation carries mean onto mean whatever the
        // remaining error is, so this check also holds for the cases that skip the vertex check.
        const Vector3 moved = Vector3::Transform(fit.BaseCentroid, m);
        EXPECT_NEAR(moved.X, centroid.X, 1e-4) << c.name;
        EXPECT_NEAR(moved.Y, centroid.Y, 1e-4) << c.name;
        EXPECT_NEAR(moved.Z, centroid.Z, 1e-4) << c.name;
    }
}

TEST(PartFitTests, BadlySpreadPartsFollowByTranslationOnly) {
    struct Case {
        const char* name;
        Points base;
        Triangles triangles;
    };
    // Points on a line or in a plane leave the covariance singular. A triangle would have added a
    // centre outside the plane, as the single triangles above show. In the tiny case the
    // covariance entries are at most about 1e-4, so the determinant is at most about 1e-12,
    // against an epsilon of about 1.2e-7.
    const Case cases[] = {
        {"collinear, no triangles", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {5, 5, 5}}, {}},
        {"a single point", {{3, 4, 5}}, {}},
        {"flat, no triangles", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {}},
        // Well shaped, but the covariance's determinant is below the float epsilon.
        {"tiny tetrahedron", {{0, 0, 0}, {0.01f, 0, 0}, {0, 0.01f, 0}, {0, 0, 0.01f}}, {}},
    };
    for (const Case& c : cases) {
        PartFit fit(c.base, c.triangles);
        EXPECT_FALSE(fit.HasInverse) << c.name;
        const Points frame = Mapped(c.base, RigidMotion());
        Vector3 baseSum{0, 0, 0};
        Vector3 frameSum{0, 0, 0};
        for (std::size_t i = 0; i < c.base.size(); ++i) {
            baseSum += c.base[i];
            frameSum += frame[i];
        }
        const float n = static_cast<float>(c.base.size());
        const Matrix4x4 m = fit.Fit(frame);
        const Matrix4x4 expected = Matrix4x4::CreateTranslation(frameSum / n - baseSum / n);
        // The linear part must be exactly the identity's. Only the translation, a difference of
        // two means, is allowed rounding.
        EXPECT_EQ(m.M11, 1.0f) << c.name;
        EXPECT_EQ(m.M12, 0.0f) << c.name;
        EXPECT_EQ(m.M22, 1.0f) << c.name;
        EXPECT_EQ(m.M33, 1.0f) << c.name;
        EXPECT_NEAR(m.M41, expected.M41, 1e-5) << c.name;
        EXPECT_NEAR(m.M42, expected.M42, 1e-5) << c.name;
        EXPECT_NEAR(m.M43, expected.M43, 1e-5) << c.name;
    }
}

TEST(PartFitTests, TheBasePoseAndVertexListsOfTheWrongLengthGiveTheIdentity) {
    PartFit fit(TenVertices(), FourTriangles);
    // Handing back the base positions must give the identity exactly, not a fitted matrix that is
    // merely close to it.
    EXPECT_EQ(fit.Fit(TenVertices()), Matrix4x4::Identity());
    Points shorter = Mapped(TenVertices(), RigidMotion());
    // Nine positions cannot be paired with ten base vertices, so nothing is fitted.
    shorter.pop_back();
    EXPECT_EQ(fit.Fit(shorter), Matrix4x4::Identity());
    EXPECT_EQ(fit.Fit({}), Matrix4x4::Identity());
    // A NaN is no base position: the frame is fitted.
    Points nan = TenVertices();
    // NaN compares unequal even to itself, so this frame cannot pass for the base pose.
    nan[0].X = std::nanf("");
    EXPECT_NE(fit.Fit(nan), Matrix4x4::Identity());

    PartFit empty({}, {});
    EXPECT_FALSE(empty.HasInverse);
    // With no samples the centroid is the origin rather than the result of 0 / 0.
    EXPECT_EQ(empty.BaseCentroid, (Vector3{0, 0, 0}));
    EXPECT_EQ(empty.Fit({}), Matrix4x4::Identity());
}

TEST(PartFitTests, ATriangleWithACornerOutsideThePartGivesNoSample) {
    Triangles marked = FourTriangles;
    // Inserted between the first and second triangle, so the later ones must close up in their old
    // order. The triangle added at the end covers an index below zero.
    marked.insert(marked.begin() + 3, {2, 99, 0}); // a corner past the ten vertices
    marked.insert(marked.end(), {-1, 0, 1});
    PartFit withMarked(TenVertices(), marked);
    PartFit without(TenVertices(), FourTriangles);
    EXPECT_EQ(withMarked.Triangles, FourTriangles);
    EXPECT_EQ(withMarked.BaseCentroid, without.BaseCentroid);
    const Points frame = Mapped(TenVertices(), StretchAndShear());
    // Exact equality is fair here, because both fits are left with the same samples in the same
    // order.
    EXPECT_EQ(withMarked.Fit(frame), without.Fit(frame));
}

TEST(PartFitTests, SamplesAreTheVerticesThenTheOffsetTriangleCentres) {
    // A right triangle of legs 2 and 2 in the plane z = 0: area 2, normal length 4, so the
    // centre stands 2 above the plane.
    PartFit fit({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {7, 7, 7}}, {0, 1, 2, 3, 3, 3});
    // Samples writes into storage the caller has sized: four vertices and two triangles make six.
    std::vector<Vector3> out(6);
    fit.Samples(std::vector<Vector3>{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {7, 7, 7}}, out);
    EXPECT_EQ(out[3], (Vector3{7, 7, 7}));
    EXPECT_NEAR(out[4].X, 2.0f / 3, 1e-6);
    EXPECT_NEAR(out[4].Y, 2.0f / 3, 1e-6);
    EXPECT_NEAR(out[4].Z, 2.0f, 1e-6);
    EXPECT_EQ(out[5], (Vector3{7, 7, 7})); // a degenerate triangle gives its centre
}

} // namespace
} // namespace Qor::Game::Mods
