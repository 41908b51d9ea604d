// The bot in the main menu: it answers the consent question, waits out the
// loading screen, leaves the soldiers screen, presses play, picks a level and
// deploys with the weapon the shop offers, one click at a time and only on
// buttons a player could press.

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "app/autoplay.h"
#include "menus/menus_script_handler.h"
#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "services/consent.h"

namespace pd::app {
namespace {

constexpr int kFirstPlayable = 1;
constexpr int kLastPlayable = 8;
// A player glances at a screen before pressing anything on it.
constexpr float kMenuReadSeconds = 0.4f;
// Longer than the loading screen and a few screens of clicks.
constexpr float kMenuSeconds = 30.0f;

bool shown(const Ref<GameObject>& g) { return g && g->activeInHierarchy(); }

// The level button whose click plays level `n`.
Button* levelButton(GameObject& levels, int n) {
    std::vector<Button*> buttons;
    levels.getComponentsInChildren<Button>(buttons);
    for (Button* b : buttons)
        for (const PersistentCall& call : b->onClick.persistentCalls()) {
            const int* arg = std::get_if<int>(&call.argument);
            if (call.operation == "PlayLevel" && arg && *arg == n) return b;
        }
    return nullptr;
}

// A level button's lock overlay is its first child.
bool locked(const Ref<GameObject>& button) {
    const GameObject* b = button.get();
    const Transform* lock = b ? b->transform().getChild(0) : nullptr;
    return !lock || lock->gameObject().activeSelf();
}

}  // namespace

int Autoplay::levelToPlay(int levelButtons, const std::vector<bool>& open) const {
    const int last = std::min(levelButtons, kLastPlayable);
    int wanted = nextLevel_;
    if (wanted > last) wanted = kFirstPlayable;  // the campaign is done: round again
    const auto isOpen = [&](int n) { return n >= 1 && n <= static_cast<int>(open.size()) && open[n - 1]; };
    if (wanted >= kFirstPlayable && wanted <= last && isOpen(wanted)) return wanted;
    for (int n = last; n >= kFirstPlayable; --n)
        if (isOpen(n)) return n;
    return 0;
}

void Autoplay::menuFrame(InputState& input, Component& menuComponent) {
    auto& menu = static_cast<Menus_Script_Handler&>(menuComponent);
    feedInput(input, {});
    const float now = Time::unscaledTime();
    if (menuSince_ < 0.0f) menuSince_ = now;
    if (now - menuSince_ > kMenuSeconds) {
        fail("no mission was started from the menu within " + std::to_string(static_cast<int>(kMenuSeconds)) + " s");
        menuSince_ = now;
    }
    if (now - menuClickAt_ < kMenuReadSeconds) return;

    auto press = [&](Button* b) {
        if (b && clickWithPointer(input, *b)) menuClickAt_ = now;
    };
    // The consent question comes first and covers everything.
    if (Consent* consent = World::current().findObjectOfType<Consent>();
        consent && consent->gameObject().activeInHierarchy()) {
        if (GameObject* accept = consent->AcceptButton.get(); accept && accept->activeInHierarchy())
            press(accept->getComponent<Button>());
        return;
    }
    if (shown(menu.loadingScreenObject)) return;

    if (shown(menu.CharacterSelection)) {
        Button* select = buttonCalling(*menu.CharacterSelection, "SelectClicked");
        press(select ? select : buttonCalling(*menu.CharacterSelection, "BackClicked"));
    } else if (shown(menu.WeaponSelection)) {
        // The shop opens on the equipped weapon; one that is not owned is browsed past.
        Button* deploy = buttonCalling(*menu.WeaponSelection, "SelectButtonPressed");
        press(deploy ? deploy : buttonCalling(*menu.WeaponSelection, "LeftButtonPressed"));
    } else if (shown(menu.level_selection)) {
        std::vector<bool> open;
        for (const Ref<GameObject>& b : menu.level) open.push_back(!locked(b));
        const int level = levelToPlay(static_cast<int>(menu.level.size()), open);
        if (level == 0) {
            fail("level selection offers no level the bot can play");
            menuSince_ = now;
            return;
        }
        press(levelButton(*menu.level_selection, level));
    } else if (shown(menu.main_menu_screen)) {
        press(buttonCalling(*menu.main_menu_screen, "playButton"));
    }
}

}  // namespace pd::app
