/*
 * Feeds one HitPoints component a series of amounts and checks the points left and the number of
 * onDie calls after each, so every row starts from what the row before it left.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/kit/hit_points.h"

namespace {

TEST(HitPoints, DiesOnceAtZeroAndIgnoresWhatIsNotAHit) {
    pd::World world;
    pd::GameObject* g = pd::GameObject::create("Drum");
    auto* hp = g->addComponent<pd::HitPoints>();
    hp->hitPoints = 30.0f;
    int deaths = 0;
    hp->onDie.addListener([&] { ++deaths; });

    struct Case {
        float amount;
        float left;
        int deaths;
    };
    // 25 against the 20 left stops at 0, not -5, and the 10 after it must not fire onDie again.
    const Case cases[] = {{-5.0f, 30.0f, 0}, {std::nanf(""), 30.0f, 0}, {0.0f, 30.0f, 0},
                          {10.0f, 20.0f, 0}, {25.0f, 0.0f, 1},          {10.0f, 0.0f, 1}};
    for (const Case& c : cases) {
        hp->takeDamage(c.amount, nullptr);
        EXPECT_FLOAT_EQ(hp->hitPoints, c.left) << c.amount;
        EXPECT_EQ(deaths, c.deaths) << c.amount;
    }
    EXPECT_TRUE(hp->isDead());
}

}  // namespace
