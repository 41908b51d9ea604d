#pragma once
// How good the game looks against how fast it runs: six levels from
// "Very Low" to "Ultra". Choosing a level puts in that level's values; each
// value can then be changed on its own. Everything that draws listens to
// onChanged and picks the new values up at run time.
//
//   level      vSync  AA  shadows (m)  draw (m)
//   Very Low   1      0   0            150
//   Low        1      0   20           250
//   Medium     1      0   40           400
//   High       1      2   70           600
//   Very High  1      4   120          800
//   Ultra      1      8   150          1000

#include <string>
#include <vector>

#include "platform/core/event.h"

namespace pd {

class QualitySettings {
public:
    static const std::vector<std::string>& names();
    static int getQualityLevel();
    // Out of range: an error line, and nothing changes. Without
    // applyExpensiveChanges the anti-aliasing stays as it is, since changing
    // it means new framebuffers.
    static void setQualityLevel(int level, bool applyExpensiveChanges = true);

    static int vSyncCount();
    // 0 (off) .. 4 frames; clamped.
    static void setVSyncCount(int count);
    static int antiAliasing();
    // 0, 2, 4 or 8 samples; other values go down to the next of those (1 -> 0, 6 -> 4, 16 -> 8).
    static void setAntiAliasing(int samples);
    static float shadowDistance();
    static void setShadowDistance(float metres);
    static float drawDistance();
    static void setDrawDistance(float metres);

    // Raised after any of the values above changed.
    static Event& onChanged();

    // Back to the start-up level ("High") with its values; listeners stay.
    static void restoreDefaults();
    static constexpr int defaultLevel = 3;
    // Where the game starts when the GPU is a software rasteriser: no
    // multisampling and the smallest shadow map ("Low").
    static constexpr int softwareRendererLevel = 1;
};

}  // namespace pd
