/*
 * Turns strings into white GL textures and keeps them by text, pixel size, style, alignment and
 * wrap width. A request that matches a kept entry only marks it as used in the current frame;
 * otherwise the text is drawn to a surface, uploaded and stored. Age is counted in endFrame calls,
 * so that belongs once in each frame. Uploads, endFrame and the destructor all need a current GL
 * context.
 */
#include "platform/render/text_cache.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <epoxy/gl.h>

#include "platform/core/log.h"

namespace pd::render {
namespace {

constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";
// Indexed by the style bits from get(): 1 for bold, 2 for italic, so bold italic is 1 + 2 = 3.
constexpr const char* kFontFiles[4] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                       "DejaVuSans-BoldOblique.ttf"};
// Textures unused for this many frames go.
constexpr std::uint64_t kKeepFrames = 120;

}  // namespace

TextCache::TextCache() {
    ready_ = TTF_Init() == 0;
    if (!ready_) Log::error(std::string("render: no text (") + TTF_GetError() + ")");
}

TextCache::~TextCache() {
    for (auto& [key, e] : entries_) glDeleteTextures(1, &e.tex.texture);
    // Fonts must close before TTF_Quit; a null here is an open that failed.
    for (auto& [key, f] : fonts_)
        if (f) TTF_CloseFont(static_cast<TTF_Font*>(f));
    if (ready_) TTF_Quit();
}

void* TextCache::font(int pixelSize, int style) {
    auto key = std::make_pair(pixelSize, style);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    std::string path = std::string(kFontDir) + kFontFiles[style];
    TTF_Font* f = TTF_OpenFont(path.c_str(), pixelSize);
    if (!f) Log::error("render: cannot open font " + path);
    // A failed open is stored as null too, so a missing font is tried and logged once per size and
    // style, not every frame.
    fonts_[key] = f;
    return f;
}

TextTexture TextCache::get(const std::string& text, int pixelSize, bool bold, bool italic, int align, int wrapWidth) {
    if (!ready_ || text.empty() || pixelSize <= 0) return {};
    const int style = (bold ? 1 : 0) + (italic ? 2 : 0);
    Key key{text, pixelSize, style, align, wrapWidth};
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        it->second.lastUsed = frame_;
        return it->second.tex;
    }
    auto* f = static_cast<TTF_Font*>(font(pixelSize, style));
    if (!f) return {};
    // Alignment is state of the shared font, so it is set again before each render.
    TTF_SetFontWrappedAlign(f, align == 1 ? TTF_WRAPPED_ALIGN_CENTER
                               : align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                            : TTF_WRAPPED_ALIGN_LEFT);
    SDL_Surface* drawn = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                        static_cast<Uint32>(wrapWidth));
    if (!drawn) return {};
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(drawn);
    if (!rgba) return {};
    TextTexture t;
    t.width = rgba->w;
    t.height = rgba->h;
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Row length counts pixels, hence bytes / 4. It is reset after the upload because it is
    // context state that would skew later ones.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    SDL_FreeSurface(rgba);
    entries_[key] = {t, frame_};
    return t;
}

void TextCache::endFrame() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // An entry last used in frame 10 goes when frame_ reaches 131, since 121 is the first
        // difference above 120.
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            glDeleteTextures(1, &it->second.tex.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    ++frame_;
}

}  // namespace pd::render
