// The mission's end screens as a player sees them, drawn by the real game
// in a hidden window: the completion dialogue's statistics, and the reward
// chest opening and showing what it held.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace {

struct Rgb {
    int r, g, b;
};

struct Shot {
    bool skipped = false;
    std::string output;
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    // From the top left, as in the picture file.
    Rgb at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    template <class Pred>
    int count(int x0, int y0, int x1, int y1, Pred pred) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += pred(at(x, y)) ? 1 : 0;
        return n;
    }
};

// Plays `script` in the mission scene on `level` and takes the frame at `seconds`, 640 x 360.
Shot play(int level, const std::string& script, double seconds) {
    Shot shot;
    char dirTemplate[] = "/tmp/pd-render-mission-XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (!dir) return shot;
    const std::string scriptFile = std::string(dir) + "/run.script";
    std::ofstream(scriptFile) << script;
    const std::string png = std::string(dir) + "/frame.png";
    const std::string cmd = std::string(PD_PARADROP_EXE) + " --screenshot " + png + " --at " + std::to_string(seconds) +
                            " --size 640x360 --seed 3 --scene GamePlay --pref SelectedLevelPrefs=int:" +
                            std::to_string(level) + " --pref UnlockedLevelsPrefs=int:" + std::to_string(level) +
                            " --script " + scriptFile + " --data-dir " + dir + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return shot;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) shot.output.append(buf.data(), n);
    const int raw = pclose(p);
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (status == 3 && shot.output.find("no display") != std::string::npos) {
        shot.skipped = true;
    } else if (status == 0) {
        int n = 0;
        if (stbi_uc* pixels = stbi_load(png.c_str(), &shot.width, &shot.height, &n, 4)) {
            shot.rgba.assign(pixels, pixels + static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height) * 4);
            stbi_image_free(pixels);
        }
    }
    std::filesystem::remove_all(dir);
    return shot;
}

bool bright(Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; }
bool dark(Rgb c) { return c.r < 45 && c.g < 45 && c.b < 45; }
bool gold(Rgb c) { return c.r > 200 && c.g > 160 && c.b < 140 && c.r > c.b + 80; }
bool green(Rgb c) { return c.g > 110 && c.g > c.r + 40 && c.g > c.b + 30; }
bool wood(Rgb c) { return c.r > 90 && c.r > c.g + 25 && c.g > c.b + 10 && c.b < 90; }
bool gunMetal(Rgb c) { return c.r < 90 && c.g < 90 && c.b < 95 && c.r > 20 && std::abs(c.r - c.b) < 25; }

constexpr const char* kWinLevel = R"(at 2.2  click Canvas/ObjectivesDialogue/OkButton
at 3.0  set GamePlayHandler Gameplay_Script_Handler.level_complete_test true
)";

TEST(MissionScreens, TheCompletionDialogueShowsItsFourFigures) {
    const Shot s = play(2, kWinLevel, 3.6);
    if (s.skipped) GTEST_SKIP() << s.output;
    ASSERT_EQ(s.width, 640) << s.output;
    // The four cells sit in a row below the reward, each with its figure in
    // light text on a darker ground (the canvas is half the reference size).
    for (int cell : {-279, -93, 93, 279}) {
        const int cx = 320 + cell / 2, cy = 180 + 20;
        SCOPED_TRACE("cell at x " + std::to_string(cx));
        EXPECT_GT(s.count(cx - 35, cy - 2, cx + 35, cy + 16, bright), 25) << "the figure is drawn";
        EXPECT_GT(s.count(cx - 40, cy - 24, cx + 40, cy + 24, dark), 400) << "on the cell's ground";
    }
    // The figures go between the reward and the buttons, over nothing else.
    EXPECT_GT(s.count(290, 60, 350, 90, gold), 20) << "the reward amount";
    EXPECT_GT(s.count(290, 270, 350, 300, green), 200) << "the next button";
}

constexpr const char* kOpenChest = R"(at 2.2  click Canvas/ObjectivesDialogue/OkButton
at 3.0  set GamePlayHandler Gameplay_Script_Handler.level_complete_test true
at 5.0  click Canvas/LevelCompleteDialogue/NextButton
at 5.5  click ChestBox/ChestUi/OpenButton
)";

TEST(MissionScreens, TheChestOpensInALightBurstAndShowsTheWeapon) {
    const Shot closed = play(3, kOpenChest, 5.3);
    if (closed.skipped) GTEST_SKIP() << closed.output;
    ASSERT_EQ(closed.width, 640) << closed.output;
    // The chest's body stands where the plinth shows once it has gone.
    EXPECT_GT(closed.count(250, 225, 390, 260, wood), 2000) << "the closed chest in the middle";
    EXPECT_GT(closed.count(220, 285, 420, 325, gold), 100) << "the tap-to-open prompt";

    const Shot burst = play(3, kOpenChest, 7.6);
    ASSERT_EQ(burst.width, 640) << burst.output;
    EXPECT_GT(burst.count(60, 60, 580, 170, [](Rgb c) { return c.r > 200 && c.g > 190 && c.b > 80 && c.b < 200; }), 1500)
        << "the rays of the light burst";

    const Shot revealed = play(3, kOpenChest, 10.5);
    ASSERT_EQ(revealed.width, 640) << revealed.output;
    EXPECT_LT(revealed.count(250, 225, 390, 260, wood), 100) << "the chest has gone";
    EXPECT_GT(revealed.count(280, 140, 400, 200, gunMetal), 600) << "the rifle, turned side on";
    EXPECT_GT(revealed.count(380, 155, 460, 175, gunMetal), 60) << "its barrel points to the side";
    EXPECT_GT(revealed.count(280, 300, 360, 325, green), 400) << "the claim button";
}

}  // namespace
