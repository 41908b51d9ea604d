/*
 * Plays sounds by clip name on audio sources found by child index, and keeps their volumes in step
 * with two sliders and the stored settings. The play methods go through playOn, which gives a
 * source its clip and starts it, so a new sound takes the place of the one before on that source.
 * On creation awake replaces an older manager, then applies the stored volumes without writing
 * them back; changeVolume and changeMusic_Vol go the other way, from slider to sources and
 * PlayerPrefs.
 */
#include "menus/sound_manager_script.h"

#include "game_state/my_game_constants.h"
#include "platform/audio/audio_library.h"
#include "platform/audio/audio_source.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/prefs/player_prefs.h"

using pd::PlayerPrefs;

namespace {
// These indices must match the order of the children in the scene; reordering the children would
// send sounds and volumes to the wrong source.
constexpr int musicChild = 0;
constexpr int clickChild = 2;
constexpr int jingleChild = 3;
constexpr int fxChild = 4;
}  // namespace

void SoundManager_Script::describe(pd::TypeBuilder<SoundManager_Script>& t) {
    t.field("volumeSilder", &SoundManager_Script::volumeSilder)
        .field("musicSilder", &SoundManager_Script::musicSilder)
        .field("mmSound", &SoundManager_Script::mmSound)
        .field("gpSound", &SoundManager_Script::gpSound)
        .field("buttonClick", &SoundManager_Script::buttonClick)
        .field("enemyDeath", &SoundManager_Script::enemyDeath)
        .field("levelFail", &SoundManager_Script::levelFail)
        .field("levelComplete", &SoundManager_Script::levelComplete)
        .op("playMusic_Sound", &SoundManager_Script::playMusic_Sound)
        .op("gp_Sound_Stop", &SoundManager_Script::gp_Sound_Stop)
        .op("gp_Sound_Resume", &SoundManager_Script::gp_Sound_Resume)
        .op("buttonClickSound", &SoundManager_Script::buttonClickSound)
        .op("levelFail_Or_CompleteSound", &SoundManager_Script::levelFail_Or_CompleteSound)
        .op("Stop_levelFail_Or_CompleteSound", &SoundManager_Script::Stop_levelFail_Or_CompleteSound)
        .op("PlayFX", &SoundManager_Script::PlayFX)
        .op("PlayFX_Death", &SoundManager_Script::PlayFX_Death)
        .op("changeVolume", &SoundManager_Script::changeVolume)
        .op("changeMusic_Vol", &SoundManager_Script::changeMusic_Vol)
        .op("set_AudioListinerVolume", &SoundManager_Script::set_AudioListinerVolume)
        .op("set_AudioListinerMusic", &SoundManager_Script::set_AudioListinerMusic);
}
PD_COMPONENT(SoundManager_Script)

void SoundManager_Script::awake() {
    SoundManager_Script* previous = _instance.get();
    // The second test keeps the manager from destroying its own object when it is already
    // registered.
    if (previous && previous != this) {
        // Switched off first so its music stops now, not at the end of the frame.
        previous->gameObject().setActive(false);
        pd::destroy(&previous->gameObject());
    }
    // From here on callers reach this manager; the old one is already switched off.
    _instance = this;
    pd::dontDestroyOnLoad(&gameObject());
    // The defaults apply until a volume has been stored. Both calls set the sources and move the
    // sliders silently.
    set_AudioListinerVolume(PlayerPrefs::GetFloat(MyGameConstants::fxVolume, defaultFxVolume));
    set_AudioListinerMusic(PlayerPrefs::GetFloat(MyGameConstants::musicVolume, defaultMusicVolume));
}

pd::AudioSource* SoundManager_Script::source(int index) const {
    // Looked up anew on each call; the result may be nullptr, so callers test it.
    pd::Transform* child = transform().getChild(index);
    if (!child) return nullptr;
    auto* s = child->gameObject().getComponent<pd::AudioSource>();
    if (!s)
        pd::Log::error("SoundManager_Script: child " + std::to_string(index) + " of '" + gameObject().name() +
                       "' has no AudioSource");
    return s;
}

void SoundManager_Script::playOn(int index, const std::string& clip) {
    pd::AudioSource* s = source(index);
    if (!s) return;
    // An empty name clears the clip, which leads to the stop branch below: playMusic_Sound with an
    // empty string ends the music instead of replaying the old clip.
    s->setClip(clip.empty() ? nullptr : pd::AudioLibrary::get(clip));
    if (s->clip()) {
        s->play();
    } else {
        s->stop();
    }
}

void SoundManager_Script::setVolumeOf(int index, float volume) {
    if (pd::AudioSource* s = source(index)) s->setVolume(volume);
}

void SoundManager_Script::playMusic_Sound(const std::string& temp) { playOn(musicChild, temp); }

void SoundManager_Script::gp_Sound_Stop() {
    // The clip stays on the source, which is why gp_Sound_Resume needs no name.
    if (pd::AudioSource* s = source(musicChild)) s->stop();
}

void SoundManager_Script::gp_Sound_Resume() {
    if (pd::AudioSource* s = source(musicChild)) s->play();
}

void SoundManager_Script::buttonClickSound() { playOn(clickChild, buttonClick); }

// The two jingles share one source, so one replaces the other and a single stop method serves
// both.
void SoundManager_Script::levelFail_Or_CompleteSound(const std::string& temp) { playOn(jingleChild, temp); }

void SoundManager_Script::Stop_levelFail_Or_CompleteSound() {
    if (pd::AudioSource* s = source(jingleChild)) s->stop();
}

void SoundManager_Script::PlayFX(const std::string& temp) { playOn(fxChild, temp); }

// Uses the same source as PlayFX, so a death sound replaces an effect still playing there, and the
// reverse.
void SoundManager_Script::PlayFX_Death() { playOn(fxChild, enemyDeath); }

void SoundManager_Script::changeVolume() {
    const pd::Slider* slider = volumeSilder.get();
    // Without a slider there is no value to take, so neither the stored setting nor the sources
    // change.
    if (!slider) return;
    const float v = slider->value();
    PlayerPrefs::SetFloat(MyGameConstants::fxVolume, v);
    // One slider drives three sources: at 0.5 the click, effects and jingle sources are all set to
    // 0.5, while the music keeps its own setting.
    setVolumeOf(clickChild, v);
    setVolumeOf(fxChild, v);
    setVolumeOf(jingleChild, v);
}

void SoundManager_Script::changeMusic_Vol() {
    const pd::Slider* slider = musicSilder.get();
    if (!slider) return;
    const float v = slider->value();
    setVolumeOf(musicChild, v);
    PlayerPrefs::SetFloat(MyGameConstants::musicVolume, v);
}

void SoundManager_Script::set_AudioListinerVolume(float temp) {
    // The slider only shows the volume: moving it here must not store it.
    // Without a slider (a scene with no settings dialogue) the sources still
    // get the volume. The click and the jingle take what the slider shows; the
    // one-shot effects take the volume as given.
    float v = temp;
    if (pd::Slider* slider = volumeSilder.get()) {
        slider->setValueWithoutNotify(temp);
        // Read back because the slider may hold something other than what it was given, for
        // instance a value limited to its range.
        v = slider->value();
    }
    setVolumeOf(clickChild, v);
    setVolumeOf(jingleChild, v);
    setVolumeOf(fxChild, temp);
}

void SoundManager_Script::set_AudioListinerMusic(float temp) {
    // Set before the slider is looked at, so the music gets its volume in scenes without one.
    setVolumeOf(musicChild, temp);
    if (pd::Slider* slider = musicSilder.get()) slider->setValueWithoutNotify(temp);
}
