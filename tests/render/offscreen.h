#pragma once
// One frame drawn into an off-screen target and read back, as every render
// test takes its pictures: RGBA rows from the top.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/render/renderer.h"

namespace pd::test {

// What `paint(width, height)` draws; a failed target is a test failure.
template <class Paint>
std::vector<std::uint8_t> drawOffscreen(const render::Renderer& renderer, int width, int height, Paint paint) {
    render::OffscreenTarget target;
    EXPECT_TRUE(target.create(width, height));
    target.bind();
    paint(width, height);
    std::vector<std::uint8_t> rgba = renderer.readPixels(width, height);
    render::OffscreenTarget::bindWindow();
    return rgba;
}

// The scene as the renderer draws it.
inline std::vector<std::uint8_t> drawOffscreen(render::Renderer& renderer, int width, int height) {
    return drawOffscreen(renderer, width, height, [&renderer](int w, int h) { renderer.render(w, h); });
}

}  // namespace pd::test
