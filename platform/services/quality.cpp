/*
 * Keeps the current level and a working copy of its values in one static State that every getter
 * and setter shares. Choosing a level copies its table row over that copy. The single-value
 * setters then edit the copy and leave the level number alone, so the number need not describe the
 * values any more. Setters store first and raise the event afterwards, even for an unchanged
 * value, so listeners read the new values back through the getters.
 */
#include "platform/services/quality.h"

#include <array>
#include <cmath>

#include "platform/core/log.h"

namespace pd {
namespace {

struct Level {
    int vSync;
    int antiAliasing;
    float shadowDistance;
    float drawDistance;
};

// Indexed by level number, so the rows keep the order of names().
constexpr std::array<Level, 6> kLevels = {{
    {1, 0, 0.0f, 150.0f},
    {1, 0, 20.0f, 250.0f},
    {1, 0, 40.0f, 400.0f},
    {1, 2, 70.0f, 600.0f},
    {1, 4, 120.0f, 800.0f},
    {1, 8, 150.0f, 1000.0f},
}};

struct State {
    int level = QualitySettings::defaultLevel;
    Level values = kLevels[QualitySettings::defaultLevel];
    Event changed;
};

State& state() {
    static State s;
    return s;
}

// NaN and infinities become 0 as well as negatives.
float nonNegative(float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; }

}  // namespace

const std::vector<std::string>& QualitySettings::names() {
    static const std::vector<std::string> n = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    return n;
}

int QualitySettings::getQualityLevel() { return state().level; }

void QualitySettings::setQualityLevel(int level, bool applyExpensiveChanges) {
    if (level < 0 || level >= static_cast<int>(kLevels.size())) {
        Log::error("QualitySettings: level " + std::to_string(level) + " is outside 0.." +
                   std::to_string(kLevels.size() - 1) + "; unchanged");
        return;
    }
    State& s = state();
    const int keptAntiAliasing = s.values.antiAliasing;
    s.level = level;
    s.values = kLevels[static_cast<std::size_t>(level)];
    // The row has already overwritten the copy, so the saved sample count goes back in: High to
    // Ultra without expensive changes reports level 5 but stays at 2 samples instead of 8.
    if (!applyExpensiveChanges) s.values.antiAliasing = keptAntiAliasing;
    s.changed.invoke();
}

int QualitySettings::vSyncCount() { return state().values.vSync; }

void QualitySettings::setVSyncCount(int count) {
    state().values.vSync = count < 0 ? 0 : (count > 4 ? 4 : count);
    state().changed.invoke();
}

int QualitySettings::antiAliasing() { return state().values.antiAliasing; }

void QualitySettings::setAntiAliasing(int samples) {
    state().values.antiAliasing = samples >= 8 ? 8 : samples >= 4 ? 4 : samples >= 2 ? 2 : 0;
    state().changed.invoke();
}

float QualitySettings::shadowDistance() { return state().values.shadowDistance; }

void QualitySettings::setShadowDistance(float metres) {
    state().values.shadowDistance = nonNegative(metres);
    state().changed.invoke();
}

float QualitySettings::drawDistance() { return state().values.drawDistance; }

void QualitySettings::setDrawDistance(float metres) {
    state().values.drawDistance = nonNegative(metres);
    state().changed.invoke();
}

Event& QualitySettings::onChanged() { return state().changed; }

void QualitySettings::restoreDefaults() {
    State& s = state();
    s.level = defaultLevel;
    s.values = kLevels[defaultLevel];
    s.changed.invoke();
}

}  // namespace pd
