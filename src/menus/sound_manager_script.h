#pragma once
// The game's one audio hub: menu and mission music, the button click, the
// level-complete and level-fail jingles and one-shot effects, and the two
// volume settings with their sliders. It survives scene loads; a sound
// manager in a newly loaded scene replaces it. Every screen reaches it
// through _instance and tests that it exists.
//
// Its object has five children with one audio source each, by child index:
// 0 music, 1 unused here, 2 click, 3 jingle, 4 one-shot effects. Clips are
// the names of the game's sounds (AudioLibrary).

#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/ui/slider.h"

namespace pd {
class AudioSource;
}

class SoundManager_Script : public pd::Component {
public:
    // The live sound manager; the newest one created wins.
    static inline pd::Ref<SoundManager_Script> _instance;

    // Effects and music volume sliders of the settings dialogue (0..1).
    pd::Ref<pd::Slider> volumeSilder;
    pd::Ref<pd::Slider> musicSilder;

    std::string mmSound;        // main-menu music
    std::string gpSound;        // mission music
    std::string buttonClick;
    std::string enemyDeath;
    std::string levelFail;
    std::string levelComplete;

    static constexpr float defaultFxVolume = 0.8f;
    static constexpr float defaultMusicVolume = 0.4f;

    void playMusic_Sound(const std::string& temp);
    void gp_Sound_Stop();
    // Plays the music again from the start of its clip.
    void gp_Sound_Resume();
    void buttonClickSound();
    void levelFail_Or_CompleteSound(const std::string& temp);
    void Stop_levelFail_Or_CompleteSound();
    void PlayFX(const std::string& temp);
    void PlayFX_Death();

    // Bound to the sliders' value changes: apply and store the volume.
    void changeVolume();
    void changeMusic_Vol();
    // Applied at creation: the sliders show the volumes, nothing is stored.
    void set_AudioListinerVolume(float temp);
    void set_AudioListinerMusic(float temp);

    void awake() override;

    static void describe(pd::TypeBuilder<SoundManager_Script>& t);

private:
    // The audio source of the child at `index`; nullptr with an error line
    // when the scene does not have it.
    pd::AudioSource* source(int index) const;
    void playOn(int index, const std::string& clip);
    void setVolumeOf(int index, float volume);
};
