#pragma once
// Physical keyboard keys by code, for game code that reads a key itself
// rather than a named input (the helicopter's control panel binds its eight
// controls and the music key to keys). The window feeds them from the
// keyboard and the script driver from "press KEY:Space" style commands.
// Scene files name them as written here: "Space", "C", "Alpha1", "UpArrow".

#include <optional>
#include <string_view>

#include "platform/core/reflect.h"

namespace pd {

enum class KeyCode {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, Return, Escape, Tab, Backspace,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

inline constexpr int keyCodeCount = static_cast<int>(KeyCode::F12) + 1;

// The code named exactly so; nothing for an unknown name (or "None").
std::optional<KeyCode> keyCodeNamed(std::string_view name);
std::string_view keyCodeName(KeyCode key);

}  // namespace pd

PD_ENUM_NAMES(pd::KeyCode, {"None", pd::KeyCode::None}, {"A", pd::KeyCode::A}, {"B", pd::KeyCode::B},
              {"C", pd::KeyCode::C}, {"D", pd::KeyCode::D}, {"E", pd::KeyCode::E}, {"F", pd::KeyCode::F},
              {"G", pd::KeyCode::G}, {"H", pd::KeyCode::H}, {"I", pd::KeyCode::I}, {"J", pd::KeyCode::J},
              {"K", pd::KeyCode::K}, {"L", pd::KeyCode::L}, {"M", pd::KeyCode::M}, {"N", pd::KeyCode::N},
              {"O", pd::KeyCode::O}, {"P", pd::KeyCode::P}, {"Q", pd::KeyCode::Q}, {"R", pd::KeyCode::R},
              {"S", pd::KeyCode::S}, {"T", pd::KeyCode::T}, {"U", pd::KeyCode::U}, {"V", pd::KeyCode::V},
              {"W", pd::KeyCode::W}, {"X", pd::KeyCode::X}, {"Y", pd::KeyCode::Y}, {"Z", pd::KeyCode::Z},
              {"Alpha0", pd::KeyCode::Alpha0}, {"Alpha1", pd::KeyCode::Alpha1}, {"Alpha2", pd::KeyCode::Alpha2},
              {"Alpha3", pd::KeyCode::Alpha3}, {"Alpha4", pd::KeyCode::Alpha4}, {"Alpha5", pd::KeyCode::Alpha5},
              {"Alpha6", pd::KeyCode::Alpha6}, {"Alpha7", pd::KeyCode::Alpha7}, {"Alpha8", pd::KeyCode::Alpha8},
              {"Alpha9", pd::KeyCode::Alpha9}, {"Space", pd::KeyCode::Space}, {"Return", pd::KeyCode::Return},
              {"Escape", pd::KeyCode::Escape}, {"Tab", pd::KeyCode::Tab}, {"Backspace", pd::KeyCode::Backspace},
              {"LeftShift", pd::KeyCode::LeftShift}, {"RightShift", pd::KeyCode::RightShift},
              {"LeftControl", pd::KeyCode::LeftControl}, {"RightControl", pd::KeyCode::RightControl},
              {"LeftAlt", pd::KeyCode::LeftAlt}, {"RightAlt", pd::KeyCode::RightAlt},
              {"UpArrow", pd::KeyCode::UpArrow}, {"DownArrow", pd::KeyCode::DownArrow},
              {"LeftArrow", pd::KeyCode::LeftArrow}, {"RightArrow", pd::KeyCode::RightArrow},
              {"F1", pd::KeyCode::F1}, {"F2", pd::KeyCode::F2}, {"F3", pd::KeyCode::F3}, {"F4", pd::KeyCode::F4},
              {"F5", pd::KeyCode::F5}, {"F6", pd::KeyCode::F6}, {"F7", pd::KeyCode::F7}, {"F8", pd::KeyCode::F8},
              {"F9", pd::KeyCode::F9}, {"F10", pd::KeyCode::F10}, {"F11", pd::KeyCode::F11},
              {"F12", pd::KeyCode::F12})
