/*
 * Answers the rounds code from public fields that a test fills beforehand, and records what that
 * code does. Rays and box sweeps share one routine, Cross, which looks for the nearest slab on a
 * segment. Calls keeps shots, spawns, blasts and sounds with their points and numbers, while Log
 * keeps kills, deletions and kill counts as text in order. Some services only return a fixed
 * answer or do nothing, and leave no entry in either. Objects marked dead stay in List, so a test
 * can still inspect them.
 */
#pragma once
// A recording double of the runtime services that the sniper rounds and the air strike use. Its
// world is a set of horizontal slabs (a floor everywhere and roofs over rectangles), enough for
// aimed rays, roofs over a target and bouncing grenades; every service call is written to a log.

#include "fixtures/ObjectModels.h"
#include "game/objects/QorObject.h"
#include "game/scripts/behaviours/IRoundsRuntime.h"

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Qor::Tests::Rounds {

using Game::Objects::QorObject;
using Game::Scripts::RayHit;

// A horizontal plane at the height over the rectangle (min, max of x and y).
struct Slab {
    float Height = 0;
    // The default rectangle reaches a billion units each way, so a plain Slab{} is a floor under
    // any point a test would use.
    Vector2 Min{-1e9f, -1e9f};
    Vector2 Max{1e9f, 1e9f};
};

// One recorded service call. What A and B hold depends on the name: damage and mask for a blast,
// amount and value for a group hit, count and style for a ricochet, and the play policy in A for a
// sound. Object shares ownership, so a recorded target lives as long as its record.
struct Call {
    std::string Name;
    Vector3 Point;
    std::int32_t A = 0;
    std::int32_t B = 0;
    float Radius = 0;
    std::shared_ptr<QorObject> Object;

    Call(std::string name, Vector3 point, std::int32_t a = 0, std::int32_t b = 0, float radius = 0,
         std::shared_ptr<QorObject> object = nullptr)
        : Name(std::move(name)), Point(point), A(a), B(b), Radius(radius), Object(std::move(object)) {}
};

class RoundsRuntime : public Game::Scripts::IRoundsRuntime {
public:
    std::vector<ObjectPtr> List;
    // Begins with one endless floor at height 0. Adding a slab puts a roof over it; assigning a
    // new list takes the floor away.
    std::vector<Slab> Slabs{Slab{}};
    std::string Arena = "A";
    Vector3 Player;
    // What ArenaFloor answers. It is not tied to Slabs, so a test that wants another floor height
    // for both rays and ArenaFloor has to change both.
    float Floor = 0;
    std::int32_t Position = 0;
    std::optional<float> Top = 100.0f;
    // The answer GroupHitAt gives for every hit, whatever the amount.
    std::int32_t GroupAnswer = 0;
    std::vector<std::uint8_t> Script;
    std::map<std::string, ModelPtr> Models;
    Game::Scripts::GameStats Stats;
    std::vector<Call> Calls;
    std::vector<std::string> Log;

    // Adds a target at the end of List. The min and max shape a single BODY part and count only
    // when no parts are given.
    ObjectPtr AddBox(Vector3 position, Vector3 min, Vector3 max, std::int32_t health = 100,
                     std::vector<std::shared_ptr<Formats::Model::Part>> parts = {}) {
        auto object = std::make_shared<QorObject>();
        object->Arena = Arena;
        object->TypeName = "TARGET";
        object->Position = position;
        object->Health = health;
        if (parts.empty()) {
            parts.push_back(BoxPart("BODY", min, max));
        }
        object->Model = ModelOf("TARGET", std::move(parts));
        List.push_back(object);
        return object;
    }
    // Counts entries of Calls whose whole name matches, so a spawn needs its type, as in "Spawn "
    // plus the type. Kills and deletions are in Log and are not counted here.
    std::size_t Count(const std::string& name) const {
        std::size_t n = 0;
        for (const Call& call : Calls) {
            n += call.Name == name;
        }
        return n;
    }

    // The nearest crossing of the segment with a slab raised by lift toward the segment's start.
    std::optional<RayHit> Cross(Vector3 from, Vector3 to, float lift) const {
        std::optional<RayHit> best;
        float bestF = std::numeric_limits<float>::infinity();
        for (const Slab& slab : Slabs) {
            const float dz = to.Z - from.Z;
            // A level segment runs parallel to the slabs and would divide by zero below, so it
            // hits none, even one at its own height.
            if (dz == 0) {
                continue;
            }
            // A start at or above the slab meets its upper side. From Z 10 to -10 over a slab at 0
            // with lift 2, the plane lies at 2 and f is (2 - 10) / -20 = 0.4, which puts the hit
            // at Z 2 with the normal up. From below, both the lift and the normal point down.
            const float side = from.Z >= slab.Height ? 1.0f : -1.0f;
            const float plane = slab.Height + side * lift;
            const float f = (plane - from.Z) / dz;
            // Written as a negation so that a NaN fraction is dropped too. On a tie the slab
            // earlier in the list stays.
            if (!(f >= 0 && f <= 1) || f >= bestF) {
                continue;
            }
            const Vector3 p = from + (to - from) * f;
            // The edges belong to the slab. This test comes before bestF is stored, so a nearer
            // roof that the segment passes beside cannot hide the floor behind it.
            if (p.X < slab.Min.X || p.X > slab.Max.X || p.Y < slab.Min.Y || p.Y > slab.Max.Y) {
                continue;
            }
            bestF = f;
            best = RayHit{p, {0, 0, side}, Arena, 0};
        }
        return best;
    }

    const std::vector<ObjectPtr>& Objects() const override { return List; }
    Vector3 PlayerPosition() const override { return Player; }
    Vector3 TargetPosition() const override { return Player; }
    std::int32_t LevelNumber() const override { return 3; }
    std::int32_t TickCounter() const override { return 0; }
    const std::string& CurrentArena() const override { return Arena; }
    void SetAlarmTicks(std::int32_t) override {}
    Formats::ByteSpan ScriptData() const override { return Script; }
    float ArenaFloor(const std::string&) override { return Floor; }
    std::shared_ptr<Game::Collision::Bsp> GetArenaBsp(const std::string&) override { return nullptr; }
    std::optional<RayHit> Raycast(Vector3 from, Vector3 to) override { return Cross(from, to, 0); }
    // Marks the object dead without an entry in Log, unlike KillObject and DeleteObject.
    void DestroyObject(QorObject& object) override { object.Dead = true; }
    void KillObject(QorObject& object, float direction) override {
        Log.push_back(fmt::format("Kill {}", direction));
        object.Dead = true;
    }
    void DeleteObject(QorObject& object) override {
        Log.push_back("Delete " + object.TypeName);
        object.Dead = true;
    }
    void UpdateObjectArena(QorObject&) override {}
    Formats::Box WorldBox(QorObject& object) override {
        const Formats::Box local = object.LocalBox();
        return {object.Position + local.Min, object.Position + local.Max};
    }
    void PlayObjectSound(QorObject&, const std::string&, std::int32_t) override {}
    void PlaySoundAt(const std::string& name, Vector3 point) override { Calls.emplace_back(Call{"SoundAt " + name, point}); }
    Formats::Box PlayerBox() const override { return {Player, Player}; }
    void HurtPlayer(std::int32_t) override {}
    float FanPush(const std::string&, Vector3, float, std::int32_t, float) override { return std::nanf(""); }
    void UpdateItem(QorObject&) override {}
    void UpdateSpinner(QorObject&) override {}

    // Looks up by type alone; a type that the test has not put in Models gives null.
    ModelPtr FindModel(const std::string&, const std::string& type) override {
        auto found = Models.find(type);
        return found == Models.end() ? nullptr : found->second;
    }
    // Puts the new object at the front, so it becomes List[0] and the others move up by one.
    // Objects() hands out this same vector, so a spawn during a loop over it invalidates the
    // loop's iterators. The object gets no model here.
    ObjectPtr SpawnOwnedObject(const std::string& type, Vector3 position, float yaw) override {
        auto object = std::make_shared<QorObject>();
        object->TypeName = type;
        object->Arena = Arena;
        object->Position = position;
        object->Yaw = yaw;
        List.insert(List.begin(), object);
        Calls.emplace_back(Call{"Spawn " + type, position});
        return object;
    }
    // Records the point and returns null, so nothing joins List and the caller has to manage
    // without an explosion object.
    ObjectPtr SpawnExplosion(const std::string&, Vector3 point, float, float, float) override {
        Calls.emplace_back(Call{"Explosion", point});
        return nullptr;
    }
    std::int32_t GroupHitAt(const RayHit& hit, std::int32_t amount, std::int32_t, std::int32_t value) override {
        Calls.emplace_back(Call{"GroupHit", hit.Point, amount, value});
        return GroupAnswer;
    }
    void Ricochet(Vector3 point, std::int32_t count, std::int32_t style, const std::string& sound) override {
        Calls.emplace_back(Call{"Ricochet " + sound, point, count, style});
    }
    // Only the half height counts: a box with half.Z 2 falling on a floor at 0 stops with its
    // centre at Z 2. Whether it meets a roof's rectangle is judged by the centre alone.
    std::optional<RayHit> SweepArenas(Vector3 from, Vector3 to, Vector3 half) override {
        return Cross(from, to, half.Z);
    }
    // Five times the amount for any object, so 20 becomes 100 and a test can tell this damage from
    // the plain one.
    std::int32_t OneHitDamageFor(QorObject&, std::int32_t amount) override { return amount * 5; }
    void Blast(Vector3 point, std::int32_t damage, float radius, std::int32_t mask, std::int32_t,
               const ObjectPtr& direct, std::int32_t) override {
        Calls.emplace_back(Call{"Blast", point, damage, mask, radius, direct});
    }
    Game::Scripts::GameStats& Statistics() override { return Stats; }
    void CountKill(const std::string& type) override { Log.push_back("CountKill " + type); }
    void PlayStrikeScene(std::int32_t kind, std::int32_t plane) override {
        Calls.emplace_back(Call{"StrikeScene", {}, kind, plane});
    }
    std::int32_t PlaySound(const std::string& name, Game::Audio::PlayPolicy policy) override {
        Calls.emplace_back(Call{"Sound " + name, {}, static_cast<std::int32_t>(policy)});
        // Differs from the 7 of a tracking sound, so a test can see which of the two answers the
        // code kept.
        return 1;
    }
    std::int32_t PlayTrackingSound(const std::string& name, std::function<Vector3()> position,
                                   Game::Audio::PlayPolicy policy) override {
        // Asks for the position once, at the start, so the record shows where the sound began. The
        // function is not kept, but it must be callable.
        Calls.emplace_back(Call{"Tracking " + name, position(), static_cast<std::int32_t>(policy)});
        return 7;
    }
    std::int32_t LevelPosition() const override { return Position; }
    std::optional<float> ArenaTop(const std::string&) const override { return Top; }
};

} // namespace Qor::Tests::Rounds
