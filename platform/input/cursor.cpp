/*
 * Keeps the wanted lock mode and visibility in two process-wide variables; setting one stores it
 * without touching any window.
 */
#include "platform/input/cursor.h"

namespace pd {
namespace {
CursorLockMode g_lockState = CursorLockMode::None;
bool g_visible = true;
}  // namespace

void Cursor::setLockState(CursorLockMode mode) { g_lockState = mode; }
CursorLockMode Cursor::lockState() { return g_lockState; }
void Cursor::setVisible(bool visible) { g_visible = visible; }
bool Cursor::visible() { return g_visible; }

}  // namespace pd
