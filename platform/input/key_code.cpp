/*
 * Translates between key names and KeyCode values by searching the one PD_ENUM_NAMES table, so
 * both directions share the same spelling.
 */
#include "platform/input/key_code.h"

namespace pd {

std::optional<KeyCode> keyCodeNamed(std::string_view name) {
    for (const auto& [n, key] : EnumInfo<KeyCode>::values)
        if (n == name && key != KeyCode::None) return key;
    return std::nullopt;
}

std::string_view keyCodeName(KeyCode key) {
    for (const auto& [n, k] : EnumInfo<KeyCode>::values)
        if (k == key) return n;
    return "None";
}

}  // namespace pd
