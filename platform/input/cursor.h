#pragma once
// The desktop cursor. Headless runs only keep the state; the window applies it.

namespace pd {

enum class CursorLockMode {
    None,
    // Held at the centre of the window, for mouse look.
    Locked,
    // Kept inside the window.
    Confined,
};

class Cursor {
public:
    static void setLockState(CursorLockMode mode);
    static CursorLockMode lockState();
    static void setVisible(bool visible);
    static bool visible();
};

}  // namespace pd
