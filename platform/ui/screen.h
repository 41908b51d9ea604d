#pragma once
// The size of the screen the UI lays out on. Headless runs keep the default
// until something (the window, a test) sets it.

namespace pd {

class Screen {
public:
    static constexpr int defaultWidth = 1280;
    static constexpr int defaultHeight = 720;
    static constexpr float defaultDpi = 96.0f;

    static int width();
    static int height();
    static float dpi();
    // Sizes below one pixel become one: layout divides by them.
    static void setSize(int width, int height);
    // A dpi that is not a positive number is ignored.
    static void setDpi(float dpi);
};

}  // namespace pd
