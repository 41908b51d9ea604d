#pragma once
// The clock the game reads. Scaled time stops (practically) at time scale
// 1e-7; real time always runs. Inside a fixed step, deltaTime is the fixed
// step and time is the fixed time.

namespace pd {

class Time {
public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static float smoothDeltaTime();
    static float time();
    static float unscaledTime();
    static float realtimeSinceStartup();
    static float fixedDeltaTime();
    static void setFixedDeltaTime(float seconds);
    static float fixedTime();
    static float timeScale();
    static void setTimeScale(float scale);
    static int frameCount();
    static bool inFixedTimeStep();

    // The longest real frame the simulation takes in one go.
    static constexpr double maximumDeltaTime = 1.0 / 3.0;
    static constexpr float defaultFixedDeltaTime = 0.02f;
};

}  // namespace pd
