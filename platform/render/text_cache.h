#pragma once
// Strings drawn with SDL2_ttf (DejaVu Sans) into textures, kept while they
// are in use: a label that stays the same costs one texture for its life.

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

namespace pd::render {

struct TextTexture {
    unsigned texture = 0;
    int width = 0;
    int height = 0;
};

class TextCache {
public:
    TextCache();
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    bool ready() const { return ready_; }
    // 0 = left, 1 = centre, 2 = right; wrapWidth 0 breaks at newlines only.
    // Nothing (texture 0) for empty strings or when the font is missing.
    TextTexture get(const std::string& text, int pixelSize, bool bold, bool italic, int align, int wrapWidth);
    // Drops textures not asked for since the previous call but a few.
    void endFrame();

private:
    using Key = std::tuple<std::string, int, int, int, int>;
    struct Entry {
        TextTexture tex;
        std::uint64_t lastUsed = 0;
    };
    void* font(int pixelSize, int style);

    bool ready_ = false;
    std::uint64_t frame_ = 0;
    std::map<Key, Entry> entries_;
    std::map<std::pair<int, int>, void*> fonts_;
};

}  // namespace pd::render
