/*
 * Simulates particles on the CPU: each update ages, moves and removes the living ones, then turns
 * rate and frame time into a whole number of births. Updates, prewarming and bursts all create
 * particles through emit, which stops at maxParticles and draws each one's place and direction
 * from Random.
 */
#include "platform/look/particle_emitter.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/random.h"
#include "platform/core/time.h"

namespace pd {

Vector3 ParticleEmitter::direction() const {
    if (!(spreadAngle < 180.0f)) return Random::onUnitSphere();
    // Uniform over the cap of the sphere around +Z, turned onto forward.
    const float cosSpread = Mathf::Cos(Mathf::Clamp(spreadAngle, 0.0f, 180.0f) * Mathf::Deg2Rad);
    // Bands of equal height on a sphere have equal area, so an even z spreads directions evenly,
    // where an even angle would crowd the axis. A 60 degree spread gives z from 0.5 to 1; at 0.5,
    // r is about 0.87.
    const float z = Random::range(cosSpread, 1.0f);
    const float around = Random::range(0.0f, 2.0f * Mathf::PI);
    const float r = Mathf::Sqrt(Mathf::Max(0.0f, 1.0f - z * z));
    return transform().rotation() * Vector3(r * Mathf::Cos(around), r * Mathf::Sin(around), z);
}

Vector3 ParticleEmitter::birthPlace() const {
    const Vector3 origin = transform().position();
    if (shapeSize == Vector3::zero()) return origin;
    const Vector3 local{Random::range(-0.5f, 0.5f) * shapeSize.x, Random::range(-0.5f, 0.5f) * shapeSize.y,
                        Random::range(-0.5f, 0.5f) * shapeSize.z};
    return origin + transform().rotation() * local;
}

void ParticleEmitter::emit(int count) {
    const float v = std::isfinite(speed) ? speed : 0.0f;
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i)
        particles_.push_back({birthPlace(), direction() * v, 0.0f});
}

void ParticleEmitter::onEnable() {
    // Enabling again while particles are still alive adds none.
    if (prewarm && particles_.empty()) emit(maxParticles);
}

void ParticleEmitter::update() {
    const float dt = Time::deltaTime();
    const float fall = (std::isfinite(gravity) ? gravity : 0.0f) * 9.81f * dt;
    std::erase_if(particles_, [&](Particle& p) {
        p.age += dt;
        // Negated so that a NaN lifetime removes the particle instead of keeping it for ever.
        if (!(p.age < lifetime)) return true;
        p.velocity.y -= fall;
        p.position += p.velocity * dt;
        return false;
    });
    if (!playing || !(rate > 0.0f) || !std::isfinite(rate)) {
        // Forgets the fraction, so a later start counts from zero.
        owed_ = 0.0f;
        return;
    }
    // Capped, so a huge rate can't owe more than fits.
    const float room = static_cast<float>(std::clamp(maxParticles, 0, 1000000)) + 1.0f;
    owed_ = std::min(owed_ + rate * dt, room);
    const float whole = std::floor(owed_);
    // At 10 per second, a 0.25 s frame starting from nothing owes 2.5: two are born now and 0.5
    // waits for the next frame.
    owed_ -= whole;
    emit(static_cast<int>(whole));
}

void ParticleEmitter::describe(TypeBuilder<ParticleEmitter>& t) {
    t.field("rate", &ParticleEmitter::rate)
        .field("lifetime", &ParticleEmitter::lifetime)
        .field("color", &ParticleEmitter::color)
        .field("size", &ParticleEmitter::size)
        .field("speed", &ParticleEmitter::speed)
        .field("spreadAngle", &ParticleEmitter::spreadAngle)
        .field("gravity", &ParticleEmitter::gravity)
        .field("maxParticles", &ParticleEmitter::maxParticles)
        .field("playing", &ParticleEmitter::playing)
        .field("shapeSize", &ParticleEmitter::shapeSize)
        .field("prewarm", &ParticleEmitter::prewarm)
        .op("Play", &ParticleEmitter::play)
        .op("Stop", &ParticleEmitter::stop)
        .op("Emit", &ParticleEmitter::emit);
}

PD_COMPONENT(ParticleEmitter)

}  // namespace pd
