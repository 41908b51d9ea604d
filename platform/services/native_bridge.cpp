/*
 * Plays two native operations with in-game screens. callStatic checks the class, the operation,
 * the argument count and the World, in that order, then passes the call to the NativeScreens of
 * that World. There, what is wanted is kept apart from the objects that show it, so poll can build
 * a screen requested during a scene build, end a toast whose time is up and notice a dialog that
 * was removed elsewhere.
 */
#include "platform/services/native_bridge.h"

#include "platform/core/log.h"
#include "platform/services/ads_service_hook.h"
#include "platform/services/ads_service_ui.h"
#include "platform/services/ads_settings.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace pd {
namespace {

using namespace service_detail;

// The screens of the utility class in one World. A screen asked for during a
// scene build is made by the next poll, so it does not wait for that scene.
class NativeScreens {
public:
    static constexpr FrameHook pollAt = FrameHook::LateFrame;

    void showExitDialog() {
        // Tests the wish and not the object, so a second call is also ignored while the first
        // dialog still waits to be built.
        if (dialogWanted_) {
            Log::info("native bridge: exit dialog already open");
            return;
        }
        dialogWanted_ = true;
        Log::info("native bridge: exit dialog shown");
        if (!World::current().building()) buildDialog();
    }

    void showToast(const std::string& message) {
        // A new message replaces the one on screen, as on the phone.
        if (GameObject* old = toast_.get()) World::current().destroy(old);
        toast_ = nullptr;
        toastWanted_ = true;
        toastText_ = message;
        // The time runs from the request, not from when the toast appears. One requested 0.5 s
        // before a scene build ends shows for about 1.5 s, and one that waits the full 2 s is
        // never built.
        toastUntil_ = realNow() + NativeBridge::toastSeconds;
        Log::info("native bridge: toast \"" + message + "\"");
        if (!World::current().building()) buildToast();
    }

    void poll() {
        const bool building = World::current().building();
        if (dialogWanted_ && !dialog_ && !building) {
            // An empty dialog_ has two meanings, and dialogBuilt_ tells them apart: not built yet,
            // or built and since destroyed. Without the reset in the second case, showExitDialog
            // would go on answering that the dialog is already open.
            if (dialogBuilt_) {
                dialogWanted_ = dialogBuilt_ = false;  // taken down by someone else
            } else {
                buildDialog();
            }
        }
        if (!toastWanted_) return;
        // Checked before building, so a toast that ran out while waiting is dropped and does not
        // flash up.
        if (realtimeReached(toastUntil_)) {
            if (GameObject* t = toast_.get()) World::current().destroy(t);
            toast_ = nullptr;
            toastWanted_ = false;
        } else if (!toast_ && !building) {
            // Unlike the dialog, a toast destroyed elsewhere before its time is up is built again.
            buildToast();
        }
    }

private:
    void buildDialog() {
        GameObject& root = makeScreenRoot("ExitDialog", kDialogSortingOrder);
        addImage(root, "Dim", UiBox::fill(), Color(0.0f, 0.0f, 0.0f, 0.6f));
        addImage(root, "Panel", UiBox::at({0.5f, 0.5f}, {560.0f, 260.0f}), Color(0.15f, 0.15f, 0.15f, 0.95f))
            .getComponent<Image>()
            ->sprite = "rounded";
        addText(root, "Message", UiBox::at({0.5f, 0.5f}, {520.0f, 80.0f}, {0.0f, 50.0f}), "Do you want to quit?", 32);
        // The two buttons are 180 wide and their offsets 220 apart, which leaves a gap of 40. Both
        // handlers capture this, so these NativeScreens must outlive the dialog.
        addButton(root, "Yes", UiBox::at({0.5f, 0.5f}, {180.0f, 64.0f}, {-110.0f, -60.0f}), "Yes", [this] {
            closeDialog();
            Log::info("native bridge: quit requested");
            World::current().requestQuit();
        });
        addButton(root, "No", UiBox::at({0.5f, 0.5f}, {180.0f, 64.0f}, {110.0f, -60.0f}), "No", [this] {
            closeDialog();
            Log::info("native bridge: exit dialog closed");
        });
        dialog_ = &root;
        // Stays true after the object is gone, until closeDialog or poll clears it.
        dialogBuilt_ = true;
    }

    void closeDialog() {
        if (GameObject* d = dialog_.get()) World::current().destroy(d);
        dialog_ = nullptr;
        // Both flags go together, so the next showExitDialog starts afresh and poll has nothing to
        // build.
        dialogWanted_ = dialogBuilt_ = false;
    }

    void buildToast() {
        GameObject& root = makeScreenRoot("Toast", kToastSortingOrder);
        GameObject& panel =
            addImage(root, "Panel", UiBox::at({0.5f, 0.15f}, {640.0f, 72.0f}), Color(0.1f, 0.1f, 0.1f, 0.85f));
        panel.getComponent<Graphic>()->raycastTarget = false;  // a toast never takes a tap from the game
        panel.getComponent<Image>()->sprite = "rounded";
        // The text comes from the member because the build may happen in a later poll, after
        // showToast has returned.
        addText(root, "Text", UiBox::at({0.5f, 0.15f}, {620.0f, 64.0f}), toastText_, 24);
        toast_ = &root;
    }

    bool dialogWanted_ = false;
    bool dialogBuilt_ = false;
    Ref<GameObject> dialog_;
    bool toastWanted_ = false;
    std::string toastText_;
    float toastUntil_ = 0.0f;
    Ref<GameObject> toast_;
};

// Gives "1 argument" but "0 arguments" and "2 arguments".
std::string argumentCount(std::size_t n) { return std::to_string(n) + (n == 1 ? " argument" : " arguments"); }

}  // namespace

bool NativeBridge::callStatic(std::string_view className, std::string_view method,
                              const std::vector<std::string>& args) {
    const std::string& utility = AdSettings::current().nativeUtilityClass;
    const std::string qualified = std::string(className) + "." + std::string(method);
    // An empty setting matches nothing, not even an empty class name.
    if (utility.empty() || className != utility) {
        Log::error("native bridge: no class " + std::string(className));
        return false;
    }
    struct Operation {
        std::string_view name;
        std::size_t arguments;
    };
    // A new entry also needs its own branch at the end of callStatic, where every name but
    // showExitDialog is treated as a toast.
    static constexpr Operation kOperations[] = {{"showExitDialog", 0}, {"showToast", 1}};
    const Operation* op = nullptr;
    for (const Operation& o : kOperations)
        if (o.name == method) op = &o;
    if (!op) {
        Log::error("native bridge: " + std::string(className) + " has no operation '" + std::string(method) + "'");
        return false;
    }
    // This check is what makes args[0] valid for showToast below.
    if (args.size() != op->arguments) {
        Log::error("native bridge: " + qualified + " takes " + argumentCount(op->arguments) + ", got " +
                   std::to_string(args.size()));
        return false;
    }
    // Tested last, so a wrong name or argument count is reported even when no World is running.
    World* world = World::currentOrNull();
    if (!world) {
        Log::error("native bridge: " + qualified + " needs a running game");
        return false;
    }
    NativeScreens& screens = perWorld<NativeScreens>(*world);
    if (op->name == "showExitDialog") {
        screens.showExitDialog();
    } else {
        screens.showToast(args[0]);
    }
    // True means the call was accepted, including a showExitDialog that found the dialog already
    // open.
    return true;
}

}  // namespace pd
