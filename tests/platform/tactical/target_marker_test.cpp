/*
 * Checks which body a TargetMarker aims at, when it reads the stored choice again, and when it
 * belongs to the shared active list. The parameterised cases store a setting, build a player with
 * BodyA and BodyB, run one frame, then compare the aimed body, the aim point and the logged
 * errors. The setting has to be stored first, because a running marker ignores later changes until
 * it is enabled again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "tactical_fixture.h"

namespace pd::tactical_test {
namespace {

class MarkerTest : public TacticalTest {
protected:
    // A player with two bodies standing apart, so the aim point tells which is used.
    TargetMarker* markedPlayerWithBodies() {
        TargetMarker* marker = addPlayer({0, 0, 0});
        for (auto [name, x] : {std::pair{"BodyA", 3.0f}, std::pair{"BodyB", -3.0f}}) {
            GameObject* body = GameObject::create(name, &marker->transform());
            body->transform().setLocalPosition({x, 0, 0});
            marker->bodies.emplace_back(body);
        }
        return marker;
    }
    // The lookup is dereferenced directly, so the path must name an object that still exists.
    Vector3 positionOf(const std::string& path) { return world.findByPath(path)->transform().position(); }
};

struct BodyCase {
    // Also becomes the test's suffix, so it must be unique and hold only letters, digits and
    // underscores.
    std::string name;
    std::optional<int> stored;  // nothing: the setting was never stored
    int bodyCount;              // the first bodies of BodyA, BodyB are kept
    bool secondMissing;         // BodyB destroyed before the level starts
    std::string aimedAt;
    bool error;
    friend std::ostream& operator<<(std::ostream& o, const BodyCase& c) { return o << c.name; }
};

class BodyChoice : public MarkerTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(BodyChoice, StoredCharacterPicksTheAimedBody) {
    const BodyCase& c = GetParam();
    if (c.stored) PlayerPrefs::SetInt("characterPrefs", *c.stored);
    TargetMarker* marker = markedPlayerWithBodies();
    // Counts run from 0 to 2; a larger one would make resize add entries that name no body.
    marker->bodies.resize(static_cast<std::size_t>(c.bodyCount));
    // The list keeps its second entry, so index 1 is still in range but its body is gone.
    if (c.secondMissing) world.destroyImmediate(world.findByPath("Player/BodyB"));
    marker->aimOffset = {0, 1.5f, 0};
    LogCapture log;
    world.frame(kFrame);

    EXPECT_EQ(marker->aimedBody().path(), c.aimedAt);
    // SecondCharacter expects (-3, 1.5, 0); the cases that fall back to the player expect (0, 1.5,
    // 0).
    const Vector3 expected = positionOf(c.aimedAt) + Vector3{0, 1.5f, 0};
    EXPECT_LT(Vector3::Distance(marker->aimPoint(), expected), 1e-5f);
    EXPECT_EQ(errorsMentioning(log, "characterPrefs"), c.error ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Marker, BodyChoice,
    ::testing::Values(BodyCase{"NeverStoredAimsAtTheFirst", std::nullopt, 2, false, "Player/BodyA", false},
                      BodyCase{"SecondCharacter", 1, 2, false, "Player/BodyB", false},
                      BodyCase{"PastTheLastBody", 2, 2, false, "Player", true},
                      BodyCase{"Negative", -1, 2, false, "Player", true},
                      BodyCase{"BodyGone", 1, 2, true, "Player", true},
                      BodyCase{"NoBodiesAimsAtThePlayerQuietly", 0, 0, false, "Player", false}),
    [](const auto& info) { return info.param.name; });

TEST_F(MarkerTest, ReenablingReadsTheSettingAgain) {
    TargetMarker* marker = markedPlayerWithBodies();
    world.frame(kFrame);
    ASSERT_EQ(marker->aimedBody().name(), "BodyA");

    PlayerPrefs::SetInt("characterPrefs", 1);
    world.frame(kFrame);
    EXPECT_EQ(marker->aimedBody().name(), "BodyA") << "only starting or enabling reads the setting";
    marker->setEnabled(false);
    marker->setEnabled(true);
    // No frame runs after the toggle, so enabling itself must do the reading.
    EXPECT_EQ(marker->aimedBody().name(), "BodyB");
}

TEST_F(MarkerTest, ActiveListHoldsOnlyTargetableMarkers) {
    TargetMarker* first = addPlayer({0, 0, 0});
    TargetMarker* second = addPlayer({5, 0, 0});
    world.frame(kFrame);
    auto listed = [](const TargetMarker* m) {
        const auto& a = TargetMarker::active();
        return std::find(a.begin(), a.end(), m) != a.end();
    };
    EXPECT_TRUE(listed(first) && listed(second));

    first->setEnabled(false);
    EXPECT_FALSE(first->isTargetable());
    EXPECT_FALSE(listed(first));
    first->setEnabled(true);
    // The component stays enabled here; its object being inactive is enough to take it off the
    // list.
    first->gameObject().setActive(false);
    EXPECT_FALSE(first->isTargetable());
    EXPECT_FALSE(listed(first));
    first->gameObject().setActive(true);
    EXPECT_TRUE(first->isTargetable() && listed(first));

    world.destroy(&second->gameObject());
    world.frame(kFrame);
    // Comparing the whole list also shows that first, which left and came back twice, is in it
    // once.
    EXPECT_EQ(TargetMarker::active(), std::vector<TargetMarker*>{first});
}

}  // namespace
}  // namespace pd::tactical_test
