// The damage rules of the script runtime: the one-hit setting and the weak parts named by a
// model's part names.

#include "RuntimeRig.h"

#include "fixtures/ObjectModels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

std::shared_ptr<Objects::QorObject> ObjectOfType(const std::string& type, std::int32_t health) {
    auto object = std::make_shared<Objects::QorObject>();
    object->TypeName = type;
    object->Health = health;
    return object;
}

TEST(ScriptRuntimeDamageTests, TheOneHitRuleKillsOnlyEnemiesThatAreNotExemptAndCouldTakeTheHit) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    EXPECT_FALSE(runtime.OneHit) << "off at level start";

    struct Case {
        const char* Name;
        bool On;
        const char* Type;
        std::int32_t Health;
        std::int32_t Damage;
        std::int32_t Expected;
    };
    const Case cases[] = {
        {"setting off", false, "XB", 300, 20, 20},
        {"enemy with health above the damage", true, "XB", 300, 20, 300},
        {"enemy with health equal to the damage", true, "XB", 20, 20, 20},
        {"enemy with health below the damage", true, "XB", 5, 20, 20},
        {"exempt XEARTH", true, "XEARTH", 300, 20, 20},
        {"exempt XFORK", true, "XFORK", 300, 20, 20},
        {"not an enemy type", true, "GUARD", 300, 20, 20},
        {"enemy types match exactly", true, "xb", 300, 20, 20},
        {"damage 0", true, "XB", 300, 0, 0},
        {"negative damage", true, "XB", 300, -4, -4},
        {"indestructible enemy", true, "XTANK", 65000, 150, 65000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        runtime.SetOneHit(c.On);
        auto object = ObjectOfType(c.Type, c.Health);
        EXPECT_EQ(runtime.OneHitDamageFor(*object, c.Damage), c.Expected);
        // The given health, not the object's own, decides for OneHitDamage.
        auto healthy = ObjectOfType(c.Type, 1);
        EXPECT_EQ(runtime.OneHitDamage(*healthy, c.Damage, c.Health), c.Expected);
    }
}

TEST(ScriptRuntimeDamageTests, WeakPartsAreThePartsWhoseNamesCarryThePrefixAndADigit) {
    RuntimeRig rig;
    const ScriptRuntime& runtime = *rig.Runtime;
    auto part = [](const std::string& name) { return Tests::BoxPart(name, {0, 0, 0}, {1, 1, 1}); };
    auto object = std::make_shared<Objects::QorObject>();
    object->Model = Tests::ModelOf("TANK", {part("WP3"), part("WP"), part("WPX"), part("XP3"), part("WP0"),
                                            part("WP7A"), part("wp5")});

    struct Case {
        const char* Prefix;
        std::int32_t Length;
        std::int32_t Part;
        bool Weak;
        std::int32_t Number;
    };
    const Case cases[] = {
        {"WP", 2, 0, true, 3},   // the digit after the prefix
        {"WP", 2, 1, false, 0},  // nothing after the prefix
        {"WP", 2, 2, false, 0},  // no digit after it
        {"WP", 2, 3, false, 0},  // another prefix
        {"WP", 2, 4, true, 0},   // weak, with the number 0
        {"WP", 2, 5, true, 7},   // characters after the digit do not matter
        {"WP", 2, 6, false, 0},  // the prefix matches exactly
        {"WPQ", 2, 0, true, 3},  // only the first Length characters of the prefix count
        {"W", 2, 6, false, 0},   // a shorter prefix must match whole, and the digit stands at Length
        {"W", 2, 3, false, 0},
        {"", 0, 3, false, 0},    // an empty prefix needs a digit first
        {"WP", 2, -1, false, 0}, // parts outside the model
        {"WP", 2, 7, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Prefix << "/" << c.Length << " part " << c.Part);
        object->WeakPrefix = c.Prefix;
        object->WeakPrefixLength = c.Length;
        EXPECT_EQ(runtime.IsWeakPart(*object, c.Part), c.Weak);
        EXPECT_EQ(runtime.WeakPartNumber(*object, c.Part), c.Number);
    }

    // A shorter prefix that the name begins with: "W" of length 2 matches "W13" at its digit "3".
    object->Model = Tests::ModelOf("TANK", {part("W13")});
    object->WeakPrefix = "W";
    object->WeakPrefixLength = 2;
    EXPECT_TRUE(runtime.IsWeakPart(*object, 0));
    EXPECT_EQ(runtime.WeakPartNumber(*object, 0), 3);

    auto bare = std::make_shared<Objects::QorObject>();
    bare->WeakPrefix = "WP";
    bare->WeakPrefixLength = 2;
    EXPECT_FALSE(runtime.IsWeakPart(*bare, 0)) << "no model, no weak parts";
    EXPECT_EQ(runtime.WeakPartNumber(*bare, 0), 0);
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
