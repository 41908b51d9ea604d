/*
 * Holds one screen size and dpi for the whole program; layout reads the size on each call, so a
 * new one takes effect without any notice being sent.
 */
#include "platform/ui/screen.h"

#include <algorithm>
#include <cmath>

namespace pd {
namespace {
int g_width = Screen::defaultWidth;
int g_height = Screen::defaultHeight;
float g_dpi = Screen::defaultDpi;
}  // namespace

int Screen::width() { return g_width; }
int Screen::height() { return g_height; }
float Screen::dpi() { return g_dpi; }

void Screen::setSize(int width, int height) {
    g_width = std::max(1, width);
    g_height = std::max(1, height);
}

void Screen::setDpi(float dpi) {
    if (std::isfinite(dpi) && dpi > 0.0f) g_dpi = dpi;
}

}  // namespace pd
