/*
 * Checks the built-in sounds and the clip type that carries them. The library tests walk the list
 * of names and compare the shared clip from get with a fresh one from synthesize, looking at
 * loudness, length, channels and loop seams. The clip tests build small clips by hand, some with
 * samples supplied at once and some with samples made on first read. Throughout, samples() counts
 * frames, so a stereo clip's data holds two values for one of them.
 */
#include "platform/audio/audio_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/core/log.h"

namespace pd {
namespace {

// Loudness as a share of full scale: a constant 32767 gives 1.0. An empty vector gives 0/0, which
// is NaN, and NaN is not greater than the threshold, so a clip without samples fails the
// audibility check too.
double rms(const std::vector<std::int16_t>& s) {
    double sum = 0.0;
    for (auto v : s) sum += double(v) * v;
    return std::sqrt(sum / double(s.size())) / 32767.0;
}

TEST(AudioLibrary, EveryGameSoundIsThereAndAudible) {
    // Compared as a whole with names(), so the order counts as well as the content; a new sound
    // has to be added here at its own place.
    const std::vector<std::string> expected = {"shot",          "sniper_shot",   "grenade_blast",  "knife",
                                               "click",         "level_complete", "level_fail",    "menu_music",
                                               "mission_music", "aircraft_drone", "wind",          "engine",
                                               "radio_1",       "radio_2",       "radio_3",
                                               "parachute_open", "landing_rustle",
                                               "chest_swoosh",  "weapon_reload"};
    EXPECT_EQ(AudioLibrary::names(), expected);
    for (const auto& name : expected) {
        auto clip = AudioLibrary::get(name);
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_EQ(clip->name(), name);
        EXPECT_EQ(clip->frequency(), AudioLibrary::sampleRate) << name;
        EXPECT_GT(clip->length(), 0.02f) << name;
        EXPECT_LT(clip->length(), 5.0f) << name;
        EXPECT_GT(rms(clip->data()), 0.03) << name << " is (nearly) silent";
        // The largest sample by magnitude, found with its sign kept, which is why abs is taken
        // again below. abs works on int here, so a sample of -32768 becomes 32768 and fails the
        // check instead of overflowing.
        const auto peak = *std::max_element(clip->data().begin(), clip->data().end(),
                                            [](auto a, auto b) { return std::abs(a) < std::abs(b); });
        EXPECT_LT(std::abs(peak), 32767) << name << " clips";
        EXPECT_EQ(clip->channels(), name == "menu_music" ? 2 : 1) << name;
        // A sound loops exactly when it lasts at least 2 s and is not a radio call. rfind with
        // position 0 can match only at the start of the name, so it is a prefix test.
        EXPECT_EQ(AudioLibrary::loops(name), clip->length() >= 2.0f && name.rfind("radio", 0) != 0) << name;
    }
    EXPECT_EQ(AudioLibrary::get("shot"), AudioLibrary::get("shot")) << "made once, then shared";
}

TEST(AudioLibrary, MakingASoundAgainGivesTheSameSamples) {
    for (const auto& name : AudioLibrary::names()) {
        auto again = AudioLibrary::synthesize(name);
        ASSERT_NE(again, nullptr) << name;
        auto shared = AudioLibrary::get(name);
        // The length is known before the samples are made, and is theirs.
        EXPECT_EQ(shared->samples(), again->samples()) << name;
        EXPECT_EQ(shared->channels(), again->channels()) << name;
        EXPECT_TRUE(again->data() == shared->data()) << name;
        // Data is interleaved: a stereo clip of 100 samples holds 200 values.
        EXPECT_EQ(shared->data().size(), static_cast<std::size_t>(shared->samples() * shared->channels())) << name;
    }
    // Without this, a synthesizer that ignored the name would pass the comparisons above.
    EXPECT_FALSE(AudioLibrary::get("radio_1")->data() == AudioLibrary::get("radio_2")->data());
}

// A loop must close without a click: the step from its last sample back to
// its first is no bigger than the biggest step inside it.
TEST(AudioLibrary, LoopsCloseWithoutAStep) {
    for (const auto& name : AudioLibrary::names()) {
        if (!AudioLibrary::loops(name)) continue;
        auto clip = AudioLibrary::get(name);
        const auto& d = clip->data();
        const std::size_t ch = static_cast<std::size_t>(clip->channels());
        // Neighbours within one channel lie ch values apart, so the scan starts at the channel's
        // second value. In a stereo clip of 8 values, channel 1 is at 1, 3, 5 and 7, and the seam
        // is the step from d[7] back to d[1].
        for (std::size_t c = 0; c < ch; ++c) {
            int biggest = 0;
            for (std::size_t i = ch + c; i < d.size(); i += ch) biggest = std::max(biggest, std::abs(d[i] - d[i - ch]));
            EXPECT_LE(std::abs(d[c] - d[d.size() - ch + c]), biggest) << name << " channel " << c;
        }
    }
}

TEST(AudioLibrary, UnknownSoundsAreAnErrorOnce) {
    LogCapture log;
    EXPECT_EQ(AudioLibrary::get("kazoo"), nullptr);
    EXPECT_EQ(AudioLibrary::get("kazoo"), nullptr);
    // Two failed lookups leave one line: the first is reported, and repeats return null silently.
    EXPECT_EQ(log.count("AudioLibrary: no sound 'kazoo'"), 1);
    EXPECT_EQ(AudioLibrary::synthesize("kazoo"), nullptr);
}

TEST(AudioClip, OnlyMonoAndStereoAtAPositiveRateAreClips) {
    LogCapture log;
    EXPECT_EQ(AudioClip::create("x", 3, 22050, {0, 0, 0}), nullptr);
    EXPECT_EQ(AudioClip::create("x", 1, 0, {0}), nullptr);
    // Three channels and a zero rate are each refused with a null clip and one log line.
    EXPECT_EQ(log.lines().size(), 2u);
    // Five values over two channels make two whole frames, and 2 / 100 Hz is 0.02 s.
    auto stereo = AudioClip::create("s", 2, 100, {1, 2, 3, 4, 5});
    ASSERT_NE(stereo, nullptr);
    EXPECT_EQ(stereo->samples(), 2) << "the half frame at the end is dropped";
    EXPECT_FLOAT_EQ(stereo->length(), 0.02f);
}

TEST(AudioClip, DeferredSamplesAreMadeOnceWhenFirstRead) {
    struct Case {
        const char* what;
        std::vector<std::int16_t> made;
        std::vector<std::int16_t> read;
    };
    // The clip is announced as 3 samples in 2 channels, so a read gives 6 values however many the
    // maker returns.
    const Case cases[] = {
        {"as long as said", {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {"longer: cut", {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6}},
        {"shorter: padded with silence", {1, 2, 3}, {1, 2, 3, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        int calls = 0;
        // The maker refers to calls and c by reference, so the clip must not be read after this
        // turn of the loop.
        auto clip = AudioClip::deferred("d", 2, 100, 3, [&] {
            ++calls;
            return c.made;
        });
        ASSERT_NE(clip, nullptr) << c.what;
        EXPECT_EQ(clip->samples(), 3) << c.what;
        EXPECT_FLOAT_EQ(clip->length(), 0.03f) << c.what;
        EXPECT_EQ(calls, 0) << c.what << ": nothing is made before the samples are read";
        EXPECT_EQ(clip->data(), c.read) << c.what;
        // The second read returns the stored samples; the count below stays at 1.
        EXPECT_EQ(clip->data(), c.read) << c.what;
        EXPECT_EQ(calls, 1) << c.what;
    }
    LogCapture log;
    EXPECT_EQ(AudioClip::deferred("x", 3, 100, 1, [] { return std::vector<std::int16_t>{}; }), nullptr);
    EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace
}  // namespace pd
