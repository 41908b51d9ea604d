/*
 * Sets component fields by name from JSON and reads them back through getField. A table drives
 * most of it: a row gives either the JSON expected afterwards or the error text, and a refused
 * value must leave the field unchanged. Object and component references are written as paths, so
 * the test first builds the objects those paths name. The last test checks that setting a record
 * changes just the keys supplied.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/scene/scene_fixtures.h"
#include "platform/scene/scene_loader.h"

namespace pd {
namespace {

using scene_test::dataRoot;
using scene_test::Kinds;

// The value read back can differ in form from the one set: gait takes 1 but reads as "Walk", and
// tint takes "#00FF00" but reads as [0, 1, 0, 1].
struct SetCase {
    const char* field;
    const char* value;     // JSON
    const char* readBack;  // JSON getField gives afterwards; nullptr when the set must fail
    const char* error;     // the error when it fails
};

TEST(SceneFieldAccess, SetThenGetByName) {
    const std::vector<SetCase> cases = {
        {"count", "12", "12", ""},
        {"speed", "0.1", "0.1", ""},
        {"gait", "\"Run\"", "\"Run\"", ""},
        {"gait", "1", "\"Walk\"", ""},
        {"tint", "\"#00FF00\"", "[0, 1, 0, 1]", ""},
        {"target", "\"Holder/Hand\"", "\"Holder/Hand\"", ""},
        {"target", "null", "null", ""},
        {"peer", "\"Other\"", "\"Other\"", ""},
        {"spawn", "\"Bullet\"", "\"Bullet\"", ""},
        {"onHit", R"([{"target": "Other", "component": "SceneKinds", "op": "TakeInt", "arg": 3}])",
         R"([{"target": "Other", "component": "SceneKinds", "op": "TakeInt", "arg": 3}])", ""},
        {"count", "\"x\"", nullptr, "expected an int"},
        {"count", "3000000000", nullptr, "expected an int in 32-bit range"},
        {"target", "\"Nope\"", nullptr, "expected an object at path 'Nope' (dangling reference)"},
        {"peer", "\"Holder/Hand\"", nullptr, "expected an object with a SceneKinds component, but 'Holder/Hand' has none"},
        {"spawn", "\"Nobody\"", nullptr, "expected a known template (unknown template 'Nobody')"},
        {"rigs", R"([{"legs": [{"length": "long"}]}])", nullptr, "rigs[0].legs[0].length: expected a number"},
        {"nope", "1", nullptr, "expected a known field of SceneKinds (unknown field 'nope')"},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.value);
        // Each row gets a new world, so a value set by one row cannot become the starting state of
        // the next.
        World world;
        SceneLibrary library(dataRoot());
        GameObject* holder = GameObject::create("Holder");
        GameObject::create("Hand", &holder->transform());
        GameObject::create("Other")->addComponent<Kinds>();
        Kinds* k = holder->addComponent<Kinds>();
        std::string error;
        // The unknown field 'nope' has no value, so this becomes the dump of a null Json, "null";
        // the check after the refusal falls back the same way and still matches.
        const std::string before = getField(*k, c.field, error).value_or(Json()).dump();
        bool ok = setField(*k, c.field, Json::parse(c.value), error);
        EXPECT_EQ(ok, c.readBack != nullptr);
        std::string getError;
        std::optional<Json> now = getField(*k, c.field, getError);
        if (c.readBack) {
            ASSERT_TRUE(now.has_value()) << getError;
            EXPECT_EQ(*now, Json::parse(c.readBack));
        } else {
            EXPECT_EQ(error, c.error);
            // A refused value leaves the field as it was.
            EXPECT_EQ(now ? now->dump() : Json().dump(), before);
        }
    }
}

TEST(SceneFieldAccess, RecordsTakePartialValues) {
    World world;
    Kinds* k = GameObject::create("Holder")->addComponent<Kinds>();
    k->rig.label = "old";
    // The JSON below mentions neither the label nor these two legs, so both must survive the set.
    k->rig.legs.resize(2);
    std::string error;
    ASSERT_TRUE(setField(*k, "rig", Json::parse(R"({"gait": "Walk"})"), error)) << error;
    EXPECT_EQ(k->rig.label, "old");
    EXPECT_EQ(k->rig.gait, scene_test::Gait::Walk);
    EXPECT_EQ(k->rig.legs.size(), 2u);
}

}  // namespace
}  // namespace pd
