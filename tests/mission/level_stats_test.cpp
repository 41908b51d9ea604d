// The figures on the completion dialogue: filled each time it is shown,
// health and kills from the mission, head shots and accuracy drawn within
// their bounds, none for the sky dive.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mission/stats_value_script_on_lev_complete.h"
#include "mission_fixture.h"
#include "platform/core/random.h"
#include "platform/core/transform.h"
#include "platform/ui/image.h"

namespace mission_test {
namespace {

using pd::GameObject;

// Wires a completion dialogue by hand, shows it with chosen random draws and reads the figures
// back from its labels. SetUp starts level 2 first, because kills and head shots depend on the
// running mission's enemy total. Showing the dialogue is what fills it, so tests set the total,
// the health bar or the level number before calling show. The last test hangs the same dialogue
// under the game's own completion panel and lets a real win show it.
class Stats : public MissionTest {
protected:
    void SetUp() override {
        startLevel(2);
            dialogue = GameObject::create("Dialogue");
        // Switched off before the component is added, so it cannot be shown while its labels are
        // still unset.
        dialogue->setActive(false);
        stats = dialogue->addComponent<StatsValueScriptOnLevComplete>();
        for (const char* row : {"Health", "HeadShots", "Kills", "Accuracy"}) {
            GameObject* g = GameObject::create(row, &dialogue->transform());
            // Rows start hidden, so a visible row must have been switched on by the script.
            g->setActive(false);
            rows.push_back(g);
            stats->Stats.emplace_back(g);
            labels.push_back(g->addComponent<pd::Text>());
        }
        stats->HealthText = labels[0];
        stats->HeadShotText = labels[1];
        stats->KillCountText = labels[2];
        stats->AccuracyText = labels[3];
        bar = GameObject::create("HealthBar")->addComponent<pd::Image>();
        stats->Health = bar;
    }
    // Shows the dialogue with the random draws given (head shots first, then accuracy).
    void show(std::vector<float> draws) {
        // The fixed draws last only until this function returns.
        pd::Random::ScopedDraws fixed(std::move(draws));
        // Off first, since switching on an object that is already on would not show it anew and
        // the labels would keep old figures.
        dialogue->setActive(false);
        dialogue->setActive(true);
    }
    void totalEnemies(int n) {
        mission()->currentLevel()->TotalNoEnemies = n;
    }

    GameObject* dialogue = nullptr;
    StatsValueScriptOnLevComplete* stats = nullptr;
    std::vector<GameObject*> rows;
    std::vector<pd::Text*> labels;
    pd::Image* bar = nullptr;
};

TEST(HeadShots, TheTotalDividedByTheDrawAndNoneForAZeroDrawOrNoEnemies) {
    struct Case {
        int n, r, shots;
    };
    // Whole-number division: 10 / 3 gives 3 and 10 / 9 gives 1. A draw of 0 gives 0 instead of
    // dividing by it.
    for (const Case& c : {Case{10, 3, 3}, Case{10, 1, 10}, Case{10, 0, 0}, Case{10, 9, 1}, Case{1, 0, 0}, Case{0, 0, 0},
                          Case{-4, 0, 0}})
        EXPECT_EQ(StatsValueScriptOnLevComplete::headShots(c.n, c.r), c.shots) << c.n << " / " << c.r;
}

TEST_F(Stats, ShownTheRowsComeOutWithHealthHeadShotsKillsAndAccuracy) {
    totalEnemies(10);
    bar->setFillAmount(0.75f);
    // 0.35 of 0..9 is 3; 0 of 62..90 is 62.
    show({0.35f, 0.0f});
    for (GameObject* row : rows) EXPECT_TRUE(row->activeSelf()) << row->name();
    EXPECT_EQ(labels[0]->text(), "75 % ");
    EXPECT_EQ(labels[1]->text(), "3");
    EXPECT_EQ(labels[2]->text(), "10");
    EXPECT_EQ(labels[3]->text(), "62 % ");

    bar->setFillAmount(1.0f);
    // 0.15 of 0..9 is 1, and 10 / 1 makes 10 head shots; 0.9999 of 62..90 is 90, so the upper end
    // is included.
    show({0.15f, 0.9999f});
    EXPECT_EQ(labels[0]->text(), "100 % ") << "filled again each time it is shown";
    EXPECT_EQ(labels[1]->text(), "10");
    EXPECT_EQ(labels[3]->text(), "90 % ");
}

TEST_F(Stats, AccuracyStaysWithinSixtyTwoAndNinety) {
    // Both start outside the range, so the first draw replaces them.
    int lowest = 1000, highest = -1;
    for (int i = 0; i < 300; ++i) {
        // No draws are given, so the values vary. With 29 possible values, 300 even draws miss a
        // given end only about 3 times in 100,000.
        show({});
        const int accuracy = std::stoi(labels[3]->text());
        lowest = std::min(lowest, accuracy);
        highest = std::max(highest, accuracy);
    }
    EXPECT_EQ(lowest, 62);
    EXPECT_EQ(highest, 90);
}

TEST_F(Stats, OneEnemyOrNoneGiveNoHeadShots) {
    for (int n : {1, 0, -3}) {
        totalEnemies(n);
        // Even a draw near the top gives no head shots for a total of 1, whose range 0..0 holds
        // only 0.
        show({0.99f, 0.5f});
        EXPECT_EQ(labels[1]->text(), "0") << n;
        EXPECT_EQ(labels[2]->text(), std::to_string(n));
    }
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(Stats, TheSkyDiveShowsNoFigures) {
    // Level 2 is still running; the selected number alone decides that no figures are shown.
    mission()->selectedLevel_Prefs = 1;
    show({0.5f, 0.5f});
    for (GameObject* row : rows) EXPECT_FALSE(row->activeSelf()) << row->name();
    EXPECT_EQ(labels[1]->text(), "");
}

TEST_F(Stats, TheRealCompletionDialogueIsFilledBeforeTheLevelGoes) {
    dialogue->transform().setParent(&find("Canvas/Complete")->transform(), false);
    // On in itself but still hidden by its parent, so it appears together with the panel.
    dialogue->setActive(true);
    toTheFight();
    bar->setFillAmount(0.5f);
    for (int i = 0; i < 3; ++i) level()->EnemiesKilled();
    run(2.1);
    ASSERT_TRUE(active("Canvas/Complete"));
    EXPECT_EQ(labels[0]->text(), "50 % ");
    EXPECT_EQ(labels[2]->text(), "3") << "the level's count, read before the level is taken away";
}

}  // namespace
}  // namespace mission_test
