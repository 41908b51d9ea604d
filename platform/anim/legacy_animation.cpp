/*
 * Advances the clips in play each frame, mixes their curves by weight and writes the result to
 * local transforms. play, crossFade and stop only edit playing_; update then moves each entry's
 * time and fade, lets applyPose sample the curves, drops finished entries and fires events last.
 * Entries hold a clip's name, not a pointer, so the clip is looked up again on each use and may
 * vanish from clips in between. reported_ outlives the frame, so a missing path is logged once.
 */
#include "platform/anim/legacy_animation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"

namespace pd {
namespace {

Vector3 lerp(Vector3 a, Vector3 b, float t) { return Vector3::Lerp(a, b, t); }
Quaternion lerp(Quaternion a, Quaternion b, float t) { return Quaternion::Slerp(a, b, t); }

// Keys are few; a linear scan also copes with keys out of order in data.
template <class Key>
auto sampleKeys(const std::vector<Key>& keys, float t) {
    // The list must not be empty; applyPose checks each one before sampling.
    if (t <= keys.front().time) return keys.front().value;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].time) {
            const Key& a = keys[i - 1];
            const Key& b = keys[i];
            const float span = b.time - a.time;
            // Every earlier key was found to lie before t, so a.time is below b.time even with
            // keys out of order. Keys at 1 s and 3 s sampled at 1.5 s give 0.5 / 2, a quarter of
            // the way.
            return span > 0.0f ? lerp(a.value, b.value, (t - a.time) / span) : b.value;
        }
    }
    return keys.back().value;
}

// Starts from `at` and returns it unchanged for an empty list, so calls can be nested to find the
// latest key of several lists.
template <class Key>
float lastKey(const std::vector<Key>& keys, float at) {
    for (const auto& k : keys) at = std::max(at, k.time);
    return at;
}

// What the weighted clips make of one transform.
struct Blend {
    Transform* target;
    // Position and scale gather weighted sums that are divided at the end; rotation is kept as a
    // running mean instead.
    Vector3 position;
    float positionWeight = 0.0f;
    Quaternion rotation;
    float rotationWeight = 0.0f;
    Vector3 scale;
    float scaleWeight = 0.0f;
};

}  // namespace

void Vector3Key::describe(TypeBuilder<Vector3Key>& t) { t.field("time", &Vector3Key::time).field("value", &Vector3Key::value); }

void RotationKey::describe(TypeBuilder<RotationKey>& t) {
    t.field("time", &RotationKey::time).field("value", &RotationKey::value);
}

void TransformCurve::describe(TypeBuilder<TransformCurve>& t) {
    t.field("path", &TransformCurve::path)
        .field("position", &TransformCurve::position)
        .field("rotation", &TransformCurve::rotation)
        .field("scale", &TransformCurve::scale);
}

// A positive length wins even over later keys. Otherwise events count too: keys ending at 1 s and
// an event at 1.5 s make 1.5 s.
float LegacyClip::duration() const {
    if (length > 0.0f) return length;
    float d = 0.0f;
    for (const auto& c : curves) d = lastKey(c.scale, lastKey(c.rotation, lastKey(c.position, d)));
    for (const auto& e : events) d = std::max(d, e.time);
    return d;
}

void LegacyClip::describe(TypeBuilder<LegacyClip>& t) {
    t.field("name", &LegacyClip::name)
        .field("length", &LegacyClip::length)
        .field("wrapMode", &LegacyClip::wrapMode)
        .field("useRealTime", &LegacyClip::useRealTime)
        .field("speed", &LegacyClip::speed)
        .field("curves", &LegacyClip::curves)
        .field("events", &LegacyClip::events);
}

std::string LegacyAnimation::who() const { return "LegacyAnimation on '" + gameObject().path() + "'"; }

const LegacyClip* LegacyAnimation::clip(const std::string& name) const {
    for (const auto& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

LegacyAnimation::Playing* LegacyAnimation::playing(const std::string& name) {
    for (auto& p : playing_)
        if (p.clip == name) return &p;
    return nullptr;
}

const LegacyAnimation::Playing* LegacyAnimation::playing(const std::string& name) const {
    for (const auto& p : playing_)
        if (p.clip == name) return &p;
    return nullptr;
}

void LegacyAnimation::play(const std::string& name) {
    if (!clip(name)) {
        Log::error(who() + ": no clip '" + name + "'");
        return;
    }
    Playing kept;
    kept.clip = name;
    // A running entry keeps its time, so repeated calls do not restart the clip. It is copied
    // because assign below replaces the list p points into.
    if (const Playing* p = playing(name); p && !p->finished) kept = *p;
    kept.weight = kept.fadeFrom = kept.fadeTo = 1.0f;
    kept.fadeLength = kept.fadeElapsed = 0.0f;
    playing_.assign(1, kept);
}

void LegacyAnimation::crossFade(const std::string& name, float fadeLength) {
    if (!clip(name)) {
        Log::error(who() + ": no clip '" + name + "'");
        return;
    }
    if (!playing(name)) {
        Playing p;
        p.clip = name;
        // A new clip fades in from zero; one already in the list goes on from its current time and
        // weight.
        p.weight = 0.0f;
        playing_.push_back(p);
    }
    const float length = std::isfinite(fadeLength) ? std::max(fadeLength, 0.0f) : 0.0f;
    for (auto& p : playing_) {
        p.fadeFrom = p.weight;
        p.fadeTo = p.clip == name ? 1.0f : 0.0f;
        p.fadeLength = length;
        p.fadeElapsed = 0.0f;
        // update moves the weight only for a positive fadeLength, so an immediate switch is made
        // here.
        if (length == 0.0f) p.weight = p.fadeTo;
    }
    // Testing fadeTo as well keeps the new clip, whose weight is still 0.
    std::erase_if(playing_, [](const Playing& p) { return p.weight == 0.0f && p.fadeTo == 0.0f; });
}

void LegacyAnimation::stop() { playing_.clear(); }

bool LegacyAnimation::isPlaying() const { return !playing_.empty(); }

bool LegacyAnimation::isPlaying(const std::string& name) const { return playing(name) != nullptr; }

// Loops are not wrapped here: 2.5 s into a 1 s loop reads 2.5.
float LegacyAnimation::time(const std::string& name) const {
    const Playing* p = playing(name);
    return p ? static_cast<float>(p->time) : 0.0f;
}

float LegacyAnimation::weight(const std::string& name) const {
    const Playing* p = playing(name);
    return p ? p->weight : 0.0f;
}

void LegacyAnimation::onEnable() {
    if (playAutomatically && !defaultClip.empty()) play(defaultClip);
}

void LegacyAnimation::update() {
    struct Passed {
        // A copy, since a receiver may change clips while the events go out.
        std::vector<ClipEvent> events;
        double from, to, length;
        bool loop, starting;
    };
    std::vector<Passed> passed;
    for (auto& p : playing_) {
        const LegacyClip* c = clip(p.clip);
        if (!c) {
            p.finished = true;
            continue;
        }
        const float dt = c->useRealTime ? Time::unscaledDeltaTime() : Time::deltaTime();
        const double duration = c->duration();
        const double from = p.time;
        // Zero or negative speed holds the clip where it is; a fade still runs, as it goes by dt
        // alone.
        p.time += static_cast<double>(dt) * (c->speed > 0.0f ? c->speed : 0.0f);
        if (!c->events.empty())
            passed.push_back({c->events, from, p.time, duration, c->wrapMode == WrapMode::Loop, p.starting});
        p.starting = false;
        // Only marks the entry: applyPose still runs on it below, so the end pose is written
        // before it is removed.
        if (c->wrapMode == WrapMode::Once && p.time >= duration) p.finished = true;
        if (p.fadeLength > 0.0f && p.fadeElapsed < p.fadeLength) {
            // Capping at fadeLength makes the last ratio exactly 1, so the weight lands on fadeTo
            // and the test for 0 below can succeed.
            p.fadeElapsed = std::min(p.fadeElapsed + dt, p.fadeLength);
            p.weight = Mathf::Lerp(p.fadeFrom, p.fadeTo, p.fadeElapsed / p.fadeLength);
        }
        if (p.fadeTo == 0.0f && p.weight == 0.0f) p.finished = true;
    }
    applyPose();
    std::erase_if(playing_, [](const Playing& p) { return p.finished; });
    // Receivers may play or stop clips; everything above is settled by now.
    for (const auto& e : passed)
        anim_detail::fireEvents(gameObject(), e.events, e.from, e.to, e.length, e.loop, e.starting, reported_, who());
}

void LegacyAnimation::applyPose() {
    std::vector<Blend> blends;
    auto blendFor = [&](Transform* t) -> Blend& {
        // The returned reference holds only until the next call, which may grow the vector.
        for (auto& b : blends)
            if (b.target == t) return b;
        return blends.emplace_back(Blend{t});
    };
    for (const auto& p : playing_) {
        const LegacyClip* c = clip(p.clip);
        if (!c || !(p.weight > 0.0f)) continue;
        const float duration = c->duration();
        const float t = c->wrapMode == WrapMode::Loop ? Mathf::Repeat(static_cast<float>(p.time), duration)
                                                      : std::min(static_cast<float>(p.time), duration);
        const float w = p.weight;
        for (const auto& curve : c->curves) {
            Transform* target = curve.path.empty() ? &transform() : transform().find(curve.path);
            if (!target) {
                if (reported_.insert("path " + curve.path).second)
                    Log::error(who() + ": clip '" + c->name + "' animates '" + curve.path + "', which is not there");
                continue;
            }
            Blend& b = blendFor(target);
            if (!curve.position.empty()) {
                b.position += sampleKeys(curve.position, t) * w;
                b.positionWeight += w;
            }
            if (!curve.rotation.empty()) {
                const Quaternion r = sampleKeys(curve.rotation, t);
                // The first rotation is taken whole and each later one pulls the mean by its share
                // so far: weights 0.25 then 0.75 slerp by 0.75, three equal weights by 1/2 and
                // then 1/3.
                b.rotation = b.rotationWeight == 0.0f ? r : Quaternion::Slerp(b.rotation, r, w / (b.rotationWeight + w));
                b.rotationWeight += w;
            }
            if (!curve.scale.empty()) {
                b.scale += sampleKeys(curve.scale, t) * w;
                b.scaleWeight += w;
            }
        }
    }
    for (const auto& b : blends) {
        // Each property is divided by the weight of the clips that animate it: 4 at weight 0.25
        // sums to 1 and comes out as 4 again. One with no weight keeps its present value.
        if (b.positionWeight > 0.0f) b.target->setLocalPosition(b.position / b.positionWeight);
        if (b.rotationWeight > 0.0f) b.target->setLocalRotation(b.rotation);
        if (b.scaleWeight > 0.0f) b.target->setLocalScale(b.scale / b.scaleWeight);
    }
}

void LegacyAnimation::describe(TypeBuilder<LegacyAnimation>& t) {
    t.field("clips", &LegacyAnimation::clips)
        .field("defaultClip", &LegacyAnimation::defaultClip)
        .field("playAutomatically", &LegacyAnimation::playAutomatically)
        .op("Play", &LegacyAnimation::play)
        .op("CrossFade", &LegacyAnimation::crossFadeDefault)
        .op("Stop", &LegacyAnimation::stop);
}

PD_COMPONENT(LegacyAnimation)

}  // namespace pd
