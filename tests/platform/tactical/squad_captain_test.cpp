/*
 * Checks how a captain and two members act as a squad: walking in formation, sharing a sighting
 * and coping with losses. The captain owns the member list and works out the slots from where he
 * stands, so the tests compare members with formationSlot as it is at that moment. Time passes
 * only through frames run by the fixture. Tests that kill a member also check that the list drops
 * him and the slots are dealt out anew.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "platform/core/log.h"
#include "tactical_fixture.h"

namespace pd::tactical_test {
namespace {

// A captain near the south edge facing north, two members in their slots.
class SquadTest : public TacticalTest {
protected:
    // The captain comes first because the members are placed on the slots he reports.
    void SetUp() override {
        buildNav();
        captain = addSoldier<SquadCaptain>("Captain", {0, 0, -20});
        for (int i = 0; i < 2; ++i) {
            members[static_cast<std::size_t>(i)] =
                addSoldier("Member" + std::to_string(i), captain->formationSlot(i));
        }
        captain->setSquadMembers({members[0], members[1]});
        world.frame(kFrame);
    }
    // Ignores height. It pairs member i with slot i, which holds only while nobody before him has
    // left the list.
    float offSlot(int i) {
        return flatDistance(members[static_cast<std::size_t>(i)]->transform().position(), captain->formationSlot(i));
    }

    SquadCaptain* captain = nullptr;
    std::array<SquadSoldier*, 2> members{};
};

TEST_F(SquadTest, FollowersKeepTheirSlotsWhileTheCaptainWalks) {
    const Vector3 goal{0, 0, 20};
    ASSERT_TRUE(captain->moveTo(goal));
    // The first 1.5 s, while the squad gets moving, stay out of `worst`.
    runFor(1.5);
    float worst = 0;
    // The per-frame step runs before the arrival check, so the frame of arrival is measured too.
    const bool arrived = runUntil(
        20, [&] { return flatDistance(captain->transform().position(), goal) < 0.2f; },
        [&] { worst = std::max({worst, offSlot(0), offSlot(1)}); });
    ASSERT_TRUE(arrived);
    EXPECT_LT(worst, 1.5f);
    runFor(3);
    EXPECT_LT(offSlot(0), 0.3f);
    EXPECT_LT(offSlot(1), 0.3f);
    EXPECT_EQ(members[0]->state(), SquadState::Formation);
    // The wedge trails the captain: left and right of him, behind.
    EXPECT_LT(members[0]->transform().position().x, -1.0f);
    // Facing +Z puts his right at +X, so slot 0 is on the negative side and slot 1 on the
    // positive.
    EXPECT_GT(members[1]->transform().position().x, 1.0f);
    EXPECT_LT(members[1]->transform().position().z, goal.z - 1.0f);
}

// Index 0 is the captain, then the members.
class OneSighting : public SquadTest, public ::testing::WithParamInterface<int> {
protected:
    SquadSoldier* soldier(int i) { return i == 0 ? captain : members[static_cast<std::size_t>(i - 1)]; }
};

TEST_P(OneSighting, EngagesTheWholeSquad) {
    TargetMarker* marker = addPlayer({0, 0, -5});
    for (int i = 0; i < 3; ++i) {
        if (i == GetParam()) continue;
        // Blind, and quick to give up: only what the squad shares keeps them in the fight.
        soldier(i)->sightRange = 0;
        soldier(i)->giveUpTime = 0.5f;
    }
    // Three seconds are six times the give-up time, so a blind soldier who had been told just once
    // would have lost the target by now.
    runFor(3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("soldier " + std::to_string(i));
        EXPECT_TRUE(soldier(i)->isEngaged());
        EXPECT_EQ(soldier(i)->target(), marker);
        EXPECT_LT(Vector3::Distance(soldier(i)->knownTargetPosition(), marker->bodyPosition()), 0.01f);
    }
    EXPECT_FALSE(player().hits.empty());
}

// Names each run after the soldier who can see: 0 is Captain, 1 is Member0, 2 is Member1.
INSTANTIATE_TEST_SUITE_P(Squad, OneSighting, ::testing::Values(0, 1, 2), [](const auto& info) {
    return info.param == 0 ? std::string("Captain") : "Member" + std::to_string(info.param - 1);
});

TEST_F(SquadTest, DeadMemberLeavesTheFormationAndTheRestCloseUp) {
    // Keeps the body in the world past the 8 s walk below, so its position can still be read.
    members[0]->corpseTime = 60;
    members[0]->kill();
    world.frame(kFrame);
    ASSERT_EQ(captain->squadMembers().size(), 1u);
    EXPECT_EQ(captain->squadMembers()[0].get(), members[1]);

    ASSERT_TRUE(captain->moveTo({0, 0, -10}));
    const Vector3 body = members[0]->transform().position();
    runFor(8);
    // The survivor started on slot 1 and has moved up to slot 0.
    EXPECT_LT(flatDistance(members[1]->transform().position(), captain->formationSlot(0)), 0.3f);
    EXPECT_LT(flatDistance(members[0]->transform().position(), body), 1e-3f) << "the dead stay where they fell";
}

TEST_F(SquadTest, SquadListLeavesOutWhoCannotFollow) {
    members[0]->kill();
    // Five entries leave one: the null, the dead member, the captain himself and the repeated
    // member are dropped.
    captain->setSquadMembers({members[1], nullptr, members[0], captain, members[1]});
    EXPECT_EQ(captain->squadMembers().size(), 1u);

    SquadSoldier* recruit = addSoldier("Recruit", {4, 0, -26});
    captain->addSquadMemberObject(&recruit->gameObject());
    // Capturing starts after the valid recruit, so the two errors belong to the floor, which has
    // no soldier on it, and to the null.
    LogCapture log;
    captain->addSquadMemberObject(world.findByPath("Level/Floor"));
    captain->addSquadMemberObject(nullptr);
    EXPECT_EQ(errorsMentioning(log, "SquadCaptain on 'Captain'"), 2);
    ASSERT_EQ(captain->squadMembers().size(), 2u);
    EXPECT_EQ(captain->squadMembers()[1].get(), recruit);
}

}  // namespace
}  // namespace pd::tactical_test
