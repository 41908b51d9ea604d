#pragma once
// The head-up display's readouts of the kit's player: a health bar (a Filled
// image whose fill amount is hit points / maximum) and an ammunition label
// (magazine / reserve of the drawn gun, the count of drawn grenades, empty
// for the knife and bare hands). It only sets the fill and the text; showing
// and hiding the HUD is the game's.
//
// The player is the FpsPlayer on an active object, looked up again whenever
// the one it had leaves play (its level was switched off; a new one came
// in). A paused player, its component switched off, is still the one shown.
// With no player the readouts keep what they showed.

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace pd {

class FpsPlayer;
class Image;
class Text;

class KitHud : public Component {
public:
    Ref<Image> healthBar;
    Ref<Text> ammoLabel;

    // The player shown now; nullptr when the world has none in play.
    FpsPlayer* player() const { return player_.get(); }

    // After the frame's damage and shots, so the readouts show where the frame ended.
    void lateUpdate() override;

    static void describe(TypeBuilder<KitHud>& t);

private:
    FpsPlayer* findPlayer();
    void showAmmo(const FpsPlayer& p);

    Ref<FpsPlayer> player_;
    // What the label shows, so it is rewritten only when a count changes.
    int shownKind_ = -1;
    int shownMagazine_ = -1;
    int shownReserve_ = -1;
};

}  // namespace pd
