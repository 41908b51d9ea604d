// The menu screens as a player sees them: the real game drawn under the
// virtual display at two window sizes, with the pixels checked where the
// layout puts its buttons and models.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace pd::test {
namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;

    // Canvas units (1280 x 720 reference, half width and half height
    // matching) from the centre of the screen to pixels from the top left.
    float scale() const { return std::sqrt((width / 1280.0f) * (height / 720.0f)); }
    std::array<int, 3> at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    // Mean colour of a square around a point given in canvas units from an anchor.
    std::array<double, 3> mean(float anchorX, float anchorY, float ux, float uy, int half = 6) const {
        const int cx = static_cast<int>(anchorX * width + ux * scale());
        const int cy = static_cast<int>((1.0f - anchorY) * height - uy * scale());
        std::array<double, 3> sum{};
        int n = 0;
        for (int y = cy - half; y <= cy + half; ++y)
            for (int x = cx - half; x <= cx + half; ++x) {
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                const auto c = at(x, y);
                for (int k = 0; k < 3; ++k) sum[k] += c[k];
                ++n;
            }
        for (double& v : sum) v /= std::max(n, 1);
        return sum;
    }
    // Share of the pixels of a region (fractions of the screen) that differ from another picture.
    double differenceIn(const Picture& other, float x0, float y0, float x1, float y1) const {
        int differ = 0, total = 0;
        for (int y = static_cast<int>(y0 * height); y < static_cast<int>(y1 * height); ++y)
            for (int x = static_cast<int>(x0 * width); x < static_cast<int>(x1 * width); ++x) {
                const auto a = at(x, y), b = other.at(x, y);
                const int d = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
                differ += d > 40;
                ++total;
            }
        return total ? static_cast<double>(differ) / total : 0.0;
    }
};

bool near(const std::array<double, 3>& c, int r, int g, int b, double tolerance = 28.0) {
    return std::fabs(c[0] - r) <= tolerance && std::fabs(c[1] - g) <= tolerance && std::fabs(c[2] - b) <= tolerance;
}

std::string describe(const std::array<double, 3>& c) {
    return "(" + std::to_string(static_cast<int>(c[0])) + ", " + std::to_string(static_cast<int>(c[1])) + ", " +
           std::to_string(static_cast<int>(c[2])) + ")";
}

class MenuPictures : public ::testing::TestWithParam<std::pair<int, int>> {
protected:
    void SetUp() override {
        char dirTemplate[] = "/tmp/pd-menu-render-XXXXXX";
        const char* d = mkdtemp(dirTemplate);
        ASSERT_NE(d, nullptr);
        dir = d;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Draws the menu at `at` seconds after the script's clicks; false (test
    // skipped) when no display can be opened here.
    bool draw(Picture& out, const std::string& script, const std::string& prefs, double at = 6.0) {
        const std::string name = std::to_string(shots++);
        const std::filesystem::path scriptFile = dir / (name + ".script");
        std::ofstream(scriptFile) << script;
        const std::filesystem::path png = dir / (name + ".png");
        const std::filesystem::path data = dir / ("data" + name);
        const std::string size = std::to_string(GetParam().first) + "x" + std::to_string(GetParam().second);
        const std::string cmd = std::string(PD_PARADROP_EXE) + " --scene MainMenu --seed 1 --size " + size +
                                " --screenshot " + png.string() + " --at " + std::to_string(at) + " --script " +
                                scriptFile.string() + " --data-dir " + data.string() + " " + prefs + " 2>&1";
        std::string output;
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return false;
        std::array<char, 4096> buf{};
        while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) output.append(buf.data(), n);
        const int raw = pclose(p);
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        if (status == 3 && output.find("no display") != std::string::npos) return false;
        EXPECT_EQ(status, 0) << output;
        int w = 0, h = 0, n = 0;
        stbi_uc* pixels = stbi_load(png.string().c_str(), &w, &h, &n, 4);
        EXPECT_NE(pixels, nullptr) << output;
        if (!pixels) return false;
        out.width = w;
        out.height = h;
        out.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
        stbi_image_free(pixels);
        EXPECT_EQ(w, GetParam().first);
        EXPECT_EQ(h, GetParam().second);
        return true;
    }

    static constexpr const char* answered = "--pref ConsentValue=int:2";
    std::filesystem::path dir;
    int shots = 0;
};

TEST_P(MenuPictures, TheConsentPanelShowsItsButtonsOverTheMenu) {
    Picture p;
    if (!draw(p, "at 0.5 expect active ConsentCanvas/ConsentPanel\n", "", 1.0)) GTEST_SKIP() << "no display";
    // Beside their captions, so only the button's own colour is measured.
    const auto accept = p.mean(0.5f, 0.5f, -150.0f - 100.0f, -120.0f + 24.0f, 4);
    const auto decline = p.mean(0.5f, 0.5f, 150.0f + 100.0f, -120.0f + 24.0f, 4);
    EXPECT_TRUE(near(accept, 0x3C, 0x8D, 0x4A)) << "accept is " << describe(accept);
    EXPECT_TRUE(near(decline, 0x4A, 0x52, 0x4C)) << "decline is " << describe(decline);
}

TEST_P(MenuPictures, TheMainMenuAndLevelSelectionAreDrawnWhereTheyAreLaidOut) {
    Picture menu, levels;
    if (!draw(menu, "", answered)) GTEST_SKIP() << "no display";
    const auto play = menu.mean(0.0f, 0.5f, 60.0f + 400.0f, 110.0f + 30.0f);
    EXPECT_TRUE(near(play, 0x3C, 0x8D, 0x4A)) << "the play button is " << describe(play);
    ASSERT_TRUE(draw(levels, "at 5.5 click Canvas/MainMenu/PlayButton\n", std::string(answered) + " --pref UnlockedLevelsPrefs=int:2"));
    // An open level and a locked one side by side: the locked one is dark.
    const auto open = levels.mean(0.5f, 0.5f, -375.0f + 250.0f - 80.0f, 20.0f + 95.0f + 60.0f);
    const auto locked = levels.mean(0.5f, 0.5f, -375.0f + 500.0f - 80.0f, 20.0f + 95.0f + 60.0f);
    EXPECT_GT(open[0] + open[1] + open[2], (locked[0] + locked[1] + locked[2]) * 1.4)
        << "open " << describe(open) << ", locked " << describe(locked);
}

TEST_P(MenuPictures, WeaponsAndTheirSkinsLookDifferentOnTheShopStand) {
    const std::string toShop = "at 5.3 click Canvas/MainMenu/PlayButton\nat 5.4 click Canvas/LevelSelection/Levels/Level2\n";
    const std::string prefs = std::string(answered) + " --pref UnlockedLevelsPrefs=int:2";
    Picture pistol, shotgun, camo;
    if (!draw(pistol, toShop, prefs)) GTEST_SKIP() << "no display";
    ASSERT_TRUE(draw(shotgun, toShop + "at 5.5 click Canvas/WeaponSelection/NextButton\n", prefs));
    ASSERT_TRUE(draw(camo, toShop + "at 5.5 call Canvas/WeaponSelection WeaponSelectionScript.TextureChange 1\n", prefs));
    // The model stands in the left half of the screen, clear of the panels.
    EXPECT_GT(pistol.differenceIn(shotgun, 0.08f, 0.25f, 0.5f, 0.75f), 0.04) << "two weapons drawn alike";
    EXPECT_GT(pistol.differenceIn(camo, 0.08f, 0.25f, 0.5f, 0.75f), 0.01) << "a skin that changes nothing";
    EXPECT_LT(pistol.differenceIn(camo, 0.62f, 0.2f, 0.95f, 0.8f), 0.01) << "the stats panel should not change";
    const auto deploy = pistol.mean(1.0f, 0.5f, -30.0f - 230.0f + 60.0f, -10.0f + 270.0f - 384.0f - 12.0f);
    EXPECT_TRUE(near(deploy, 0x3C, 0x8D, 0x4A)) << "the deploy button is " << describe(deploy);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MenuPictures, ::testing::Values(std::pair{1280, 720}, std::pair{800, 600}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
}  // namespace pd::test
