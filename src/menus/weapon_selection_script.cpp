/*
 * Runs the weapon shop around one index, _currentWeapon, which decides the model, name, skin row,
 * price and stat bars shown. What is owned, unlocked or equipped is kept in PlayerPrefs under the
 * weapon number, index + 2, and read back at each change of weapon. onEnable takes the index from
 * the stored equipped weapon and the arrow buttons step it; both then run ChangeCurrentWeapon
 * before GunStats, which depends on its result. A finished rewarded video pays cash first, then
 * raises onVideoRewarded, through which VideoShown unlocks the skin remembered in currentTexture.
 */
#include "menus/weapon_selection_script.h"

#include <cstdint>
#include <limits>
#include <string>

#include "game_state/my_game_constants.h"
#include "menus/menus_script_handler.h"
#include "menus/menu_helpers.h"
#include "menus/sound_manager_script.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/prefs/player_prefs.h"

using menus::clampedSum;
using menus::setActive;
using pd::PlayerPrefs;

namespace {

constexpr int kMissionSceneIndex = 2;

// Bounds-checked lookup for lists whose lengths may differ from the number of weapons. A bad index
// logs the list's name and yields nullptr, so callers must test the result. The pointer leads into
// the vector and lasts only until the vector changes.
template <class T>
const T* entry(const std::vector<T>& v, int index, const char* field) {
    if (index >= 0 && index < static_cast<int>(v.size())) return &v[static_cast<std::size_t>(index)];
    pd::Log::error(std::string("WeaponSelectionScript: ") + field + " has no entry " + std::to_string(index) + " (" +
                   std::to_string(v.size()) + " entries)");
    return nullptr;
}

// Child 0 of skin button `skin` in a weapon's skin row.
pd::GameObject* skinLock(const pd::GameObject* row, int skin) {
    // Each step accepts a null from the one before, so a weapon without a skin row or a button
    // without an overlay gives nullptr.
    const pd::Transform* button = row ? row->transform().getChild(skin) : nullptr;
    const pd::Transform* lock = button ? button->getChild(0) : nullptr;
    return lock ? &lock->gameObject() : nullptr;
}

}  // namespace

// VideoShown has to be registered here: no method of the class calls it, it is reached through the
// scene's binding of onVideoRewarded.
void WeaponSelectionScript::describe(pd::TypeBuilder<WeaponSelectionScript>& t) {
    using W = WeaponSelectionScript;
    t.field("TotalCashText", &W::TotalCashText)
        .field("PriceText", &W::PriceText)
        .field("_weapons", &W::_weapons)
        .field("_weaponNames", &W::_weaponNames)
        .field("Accuracy", &W::Accuracy)
        .field("Reload", &W::Reload)
        .field("Stability", &W::Stability)
        .field("Damage", &W::Damage)
        .field("StatsImages", &W::StatsImages)
        .field("_skinsParents", &W::_skinsParents)
        .field("_gunsMaterial", &W::_gunsMaterial)
        .field("_prices", &W::_prices)
        .field("_loadingObject", &W::_loadingObject)
        .field("_lockedImage", &W::_lockedImage)
        .field("_buyImage", &W::_buyImage)
        .field("_selectImage", &W::_selectImage)
        .field("_dialogue", &W::_dialogue)
        .field("_notEnoughCoins", &W::_notEnoughCoins)
        .field("_storeDialogue", &W::_storeDialogue)
        .field("_currentWeapon", &W::_currentWeapon)
        .field("maxWeapons", &W::maxWeapons)
        .field("currentTexture", &W::currentTexture)
        .field("_pistolTextures", &W::_pistolTextures)
        .field("_rifleTextures", &W::_rifleTextures)
        .field("_thompsonTextures", &W::_thompsonTextures)
        .field("_SMG42Textures", &W::_SMG42Textures)
        .field("_MG42Textures", &W::_MG42Textures)
        .field("_SniperTextures", &W::_SniperTextures)
        .field("menuScript", &W::menuScript)
        .field("StatNumber", &W::StatNumber)
        .field("equippedBadge", &W::equippedBadge)
        .field("onVideoRewarded", &W::onVideoRewarded)
        .op("RightButtonPressed", &W::RightButtonPressed)
        .op("LeftButtonPressed", &W::LeftButtonPressed)
        .op("BuyWeapon", &W::BuyWeapon)
        .op("SelectButtonPressed", &W::SelectButtonPressed)
        .op("TextureChange", &W::TextureChange)
        .op("WatchVideoForSkin", &W::WatchVideoForSkin)
        .op("WatchVideoForCoins", &W::WatchVideoForCoins)
        .op("VideoShown", &W::VideoShown)
        .op("onStoreClick", &W::onStoreClick)
        .op("RewardedVideoComplete", &W::RewardedVideoComplete)
        .op("ChangeCurrentWeapon", &W::ChangeCurrentWeapon)
        .op("GunStats", &W::GunStats)
        .op("SetPrices", &W::SetPrices)
        .op("SetTextures", &W::SetTextures)
        .op("UnlockingSkin", &W::UnlockingSkin);
}
PD_COMPONENT(WeaponSelectionScript)

void WeaponSelectionScript::clickSound() const {
    if (SoundManager_Script* sound = SoundManager_Script::_instance.get()) sound->buttonClickSound();
}

// The case order is the weapon order: the same index also picks from _weapons, _prices and
// _gunsMaterial, so reordering one means reordering all.
const std::vector<pd::TextureLook>* WeaponSelectionScript::textureSet(int i) const {
    switch (i) {
        case 0: return &_pistolTextures;
        case 1: return &_rifleTextures;
        case 2: return &_thompsonTextures;
        case 3: return &_SMG42Textures;
        case 4: return &_MG42Textures;
        case 5: return &_SniperTextures;
        default: return nullptr;
    }
}

// Takes the parent of the first model that has one, which relies on all models sharing it.
// Switching this object hides or shows the models together and leaves their own active flags as
// they are.
pd::GameObject* WeaponSelectionScript::displayRoot() const {
    for (const auto& w : _weapons)
        if (const pd::GameObject* model = w.get())
            if (const pd::Transform* parent = model->transform().parent()) return &parent->gameObject();
    return nullptr;
}

void WeaponSelectionScript::showCash(int amount) {
    if (pd::Text* t = TotalCashText.get()) t->setText(std::to_string(amount));
}

void WeaponSelectionScript::onEnable() {
    // Replaces whatever value was set for the field, so that the range check below and the wrap of
    // the arrows follow the real list.
    maxWeapons = static_cast<int>(_weapons.size());
    // The first weapon is marked as owned on each opening, so there is always one that can be
    // selected.
    PlayerPrefs::SetInt(MyGameConstants::weaponKey(firstWeaponNumber), 1);
    const std::int64_t stored = PlayerPrefs::GetInt(MyGameConstants::equippedWeapon, firstWeaponNumber);
    // Subtracting in 64 bits keeps a stored value near the lowest int from overflowing. A stored 5
    // gives index 3; a stored 1 gives -1 and falls back to the first weapon.
    const std::int64_t index = stored - firstWeaponNumber;
    if (index < 0 || index >= maxWeapons) {
        pd::Log::error("WeaponSelectionScript: equippedWeapon " + std::to_string(stored) +
                       " is not a weapon of this screen; showing the first one");
        _currentWeapon = 0;
    } else {
        _currentWeapon = static_cast<int>(index);
    }
    ChangeCurrentWeapon();
    GunStats();
    setActive(_notEnoughCoins, false);
    if (const int* price = entry(_prices, _currentWeapon, "_prices"))
        if (pd::Text* t = PriceText.get()) t->setText(std::to_string(*price));
    showCash(MyGameConstants::getCash());
    setActive(_dialogue, true);
    // A refused purchase or a selection may have left the root off, and no model would show under
    // it.
    if (pd::GameObject* root = displayRoot()) root->setActive(true);
    // With an empty weapon list the index is still 0, so it must be checked before it is used.
    if (_currentWeapon < static_cast<int>(_weapons.size()))
        setActive(_weapons[static_cast<std::size_t>(_currentWeapon)], true);
}

void WeaponSelectionScript::onDisable() {
    for (const auto& w : _weapons) setActive(w, false);
}

// The order matters: GunStats finds its weapon by the name object that is active, so running it
// first would fill the bars for the previous weapon.
void WeaponSelectionScript::refresh() {
    ChangeCurrentWeapon();
    GunStats();
}

void WeaponSelectionScript::RightButtonPressed() {
    clickSound();
    if (maxWeapons <= 0) return;
    // With six weapons, index 4 goes to 5 and 5 wraps to 0.
    _currentWeapon = _currentWeapon + 1 >= maxWeapons ? 0 : _currentWeapon + 1;
    refresh();
}

void WeaponSelectionScript::LeftButtonPressed() {
    clickSound();
    // With no weapons the wrap below would set the index to -1.
    if (maxWeapons <= 0) return;
    _currentWeapon = _currentWeapon <= 0 ? maxWeapons - 1 : _currentWeapon - 1;
    refresh();
}

// Switches on entry _currentWeapon of the three lists and switches off the others. Each list is
// checked by itself, so a shorter one just shows nothing for the later weapons.
void WeaponSelectionScript::ChangeCurrentWeapon() {
    for (int i = 0; i < maxWeapons; ++i) {
        const bool current = i == _currentWeapon;
        const auto index = static_cast<std::size_t>(i);
        if (index < _weapons.size()) setActive(_weapons[index], current);
        if (index < _weaponNames.size()) setActive(_weaponNames[index], current);
        if (index < _skinsParents.size()) setActive(_skinsParents[index], current);
    }
    // Compares weapon numbers, not indexes: index 3 wears the badge when the stored value is 5.
    // With nothing stored the default gives it to the first weapon.
    setActive(equippedBadge, weaponNumber() == PlayerPrefs::GetInt(MyGameConstants::equippedWeapon, firstWeaponNumber));
    SetPrices();
    SetTextures();
}

void WeaponSelectionScript::SetPrices() {
    // Any nonzero value counts as owned. BuyWeapon sets the value and calls this method again to
    // turn the buy view into the select view.
    const bool owned = PlayerPrefs::GetInt(MyGameConstants::weaponKey(weaponNumber()), 0) != 0;
    if (owned) {
        setActive(_buyImage, false);
        setActive(_lockedImage, false);
        setActive(_selectImage, true);
        if (pd::Text* t = PriceText.get()) t->setText("Purchased");
        return;
    }
    if (const int* price = entry(_prices, _currentWeapon, "_prices"))
        if (pd::Text* t = PriceText.get()) t->setText(std::to_string(*price));
    setActive(_buyImage, true);
    setActive(_lockedImage, true);
    setActive(_selectImage, false);
}

void WeaponSelectionScript::SetTextures() {
    // Puts the weapon's stored skin back on, or skin 0 if none was chosen; TextureChange then
    // stores the same number again.
    TextureChange(PlayerPrefs::GetInt(MyGameConstants::weaponTextureEquippedKey(weaponNumber()), 0));
    const auto index = static_cast<std::size_t>(_currentWeapon);
    const pd::GameObject* row = index < _skinsParents.size() ? _skinsParents[index].get() : nullptr;
    // Skin 0 is the default and needs no unlocking, so the locks start at 1. Overlays are only
    // ever hidden here, one for each skin whose mark is 1.
    for (int s = 1; s < skinsPerWeapon; ++s) {
        if (PlayerPrefs::GetInt(MyGameConstants::weaponTextureNoKey(weaponNumber(), s), 0) != 1) continue;
        if (pd::GameObject* lock = skinLock(row, s)) lock->setActive(false);
    }
}

void WeaponSelectionScript::TextureChange(int temp) {
    const std::vector<pd::TextureLook>* own = textureSet(_currentWeapon);
    // The skin is checked against the set of the weapon shown before a material or setting is
    // touched, so a bad number changes nothing.
    if (!own || temp < 0 || temp >= static_cast<int>(own->size())) {
        pd::Log::error("WeaponSelectionScript: weapon " + std::to_string(weaponNumber()) + " has no skin " +
                       std::to_string(temp));
        return;
    }
    // The skin number goes onto the materials of all six weapons, though it is stored for one. The
    // others get their own skin back when ChangeCurrentWeapon reaches them. textureSet has a case
    // for each index from 0 to 5, so the dereference holds.
    for (int i = 0; i < 6; ++i) {
        const std::vector<pd::TextureLook>& set = *textureSet(i);
        const auto at = static_cast<std::size_t>(i);
        // A set too short for the number is passed over: skin 2 leaves the material of a weapon
        // with two skins as it was.
        if (at >= _gunsMaterial.size() || static_cast<std::size_t>(temp) >= set.size()) continue;
        _gunsMaterial[at].setMainTexture(set[static_cast<std::size_t>(temp)]);
    }
    // The chosen skin belongs to the weapon shown, not to every weapon.
    PlayerPrefs::SetInt(MyGameConstants::weaponTextureEquippedKey(weaponNumber()), temp);
}

// Works out the weapon from the active name object instead of _currentWeapon. If no name is
// active, StatNumber stays 0 and the bars show the first weapon.
void WeaponSelectionScript::GunStats() {
    StatNumber = 0;
    for (int i = 0; i < 6 && i < static_cast<int>(_weaponNames.size()); ++i)
        if (const pd::GameObject* name = _weaponNames[static_cast<std::size_t>(i)].get(); name && name->activeSelf())
            StatNumber = i;
    // Both arrays follow the order of StatsImages, not the order in which the fields are declared;
    // names only serves the error line and must stay in step.
    const std::vector<float>* order[] = {&Accuracy, &Damage, &Reload, &Stability};
    const char* names[] = {"Accuracy", "Damage", "Reload", "Stability"};
    for (int bar = 0; bar < 4; ++bar) {
        pd::Image* image = bar < static_cast<int>(StatsImages.size()) ? StatsImages[static_cast<std::size_t>(bar)].get()
                                                                      : nullptr;
        const float* value = entry(*order[bar], StatNumber, names[bar]);
        if (image && value) image->setFillAmount(*value);
    }
}

void WeaponSelectionScript::BuyWeapon() {
    const int* price = entry(_prices, _currentWeapon, "_prices");
    if (!price) return;
    // Cash equal to the price is enough. When it falls short, the shop panel and the models give
    // way to the notice and nothing is stored.
    if (MyGameConstants::getCash() < *price) {
        setActive(_dialogue, false);
        if (pd::GameObject* root = displayRoot()) root->setActive(false);
        setActive(_notEnoughCoins, true);
        return;
    }
    PlayerPrefs::SetInt(MyGameConstants::weaponKey(weaponNumber()), 1);
    // The price is widened before it is negated, so the negation cannot overflow. With 5000 in
    // cash and a price of 2200, 2800 is left.
    MyGameConstants::SetCash(clampedSum(MyGameConstants::getCash(), -std::int64_t{*price}));
    showCash(MyGameConstants::getCash());
    SetPrices();
}

void WeaponSelectionScript::SelectButtonPressed() {
    clickSound();
    if (pd::GameObject* root = displayRoot()) root->setActive(false);
    setActive(_loadingObject, true);
    // Stored before the scene load is requested, as the mission starts with this weapon; index 1
    // is saved as 3.
    PlayerPrefs::SetInt(MyGameConstants::equippedWeapon, weaponNumber());
    pd::World::current().loadScene(kMissionSceneIndex);
}

void WeaponSelectionScript::WatchVideoForSkin(int temp) {
    // The video ends later and its callback carries no skin number, so the number has to be in
    // place before the video is requested.
    currentTexture = temp;
    AdsUtility::showRewardedVideo(this);
}

void WeaponSelectionScript::WatchVideoForCoins() {
    // A video for cash is for no skin: its end must not unlock the last one asked about.
    currentTexture = 0;
    AdsUtility::showRewardedVideo(this);
}

void WeaponSelectionScript::VideoShown() {
    // The menu assigned in the scene comes first, and the shared instance stands in when none is
    // set.
    const Menus_Script_Handler* menu = menuScript.get() ? menuScript.get() : Menus_Script_Handler::msh.get();
    const pd::GameObject* store = menu ? menu->StoreDialogue.get() : nullptr;
    // While the store panel is open, a finished video unlocks no skin.
    if (store && store->activeInHierarchy()) return;
    UnlockingSkin(currentTexture);
}

void WeaponSelectionScript::UnlockingSkin(int temp) {
    // Accepts 0 to 2. Skin 0 arrives here after a video for cash; SetTextures does not read its
    // mark.
    if (temp < 0 || temp >= skinsPerWeapon) {
        pd::Log::error("WeaponSelectionScript: skin " + std::to_string(temp) + " does not exist");
        return;
    }
    PlayerPrefs::SetInt(MyGameConstants::weaponTextureNoKey(weaponNumber(), temp), 1);
    const auto index = static_cast<std::size_t>(_currentWeapon);
    const pd::GameObject* row = index < _skinsParents.size() ? _skinsParents[index].get() : nullptr;
    if (pd::GameObject* lock = skinLock(row, temp)) lock->setActive(false);
}

void WeaponSelectionScript::RewardedVideoComplete() {
    // The cash is stored and displayed before the event goes out, so listeners find the new
    // balance.
    MyGameConstants::SetCash(clampedSum(MyGameConstants::getCash(), videoReward));
    showCash(MyGameConstants::getCash());
    onVideoRewarded.invoke();
}

void WeaponSelectionScript::onStoreClick(int temp) {
    clickSound();
    // 1 opens the store and 0 closes it; another value only makes the click sound.
    if (temp != 0 && temp != 1) return;
    const bool open = temp == 1;
    setActive(_storeDialogue, open);
    // The store can be toggled while this screen is hidden. The models and the shop panel are then
    // left alone, and onEnable shows them when the screen opens.
    if (!gameObject().activeInHierarchy()) return;
    if (pd::GameObject* root = displayRoot()) root->setActive(!open);
    setActive(_dialogue, !open);
}
