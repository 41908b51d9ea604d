#pragma once
// A simple CPU particle system (muzzle smoke, blood, dust, sparks, a layer of
// cloud): particles are born at the object's position (or anywhere in a box
// around it), fly out in a cone around its forward, fall (or rise) with
// `gravity` and die at `lifetime`. The list is kept up to
// date every frame by game time for the renderer to draw. Directions come
// from pd::Random, so a run repeats with its seed.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace pd {

struct Particle {
    Vector3 position;  // world
    Vector3 velocity;
    float age = 0.0f;
};

class ParticleEmitter : public Component {
public:
    float rate = 10.0f;  // born per second while playing
    float lifetime = 1.0f;
    Color color = Color::white();
    float size = 0.2f;
    float speed = 1.0f;
    // Half-angle of the cone around forward, degrees; 180 sends them every way.
    float spreadAngle = 180.0f;
    // Multiplies 9.81 m/s^2 downwards; negative rises.
    float gravity = 0.0f;
    int maxParticles = 500;
    bool playing = true;
    // Side lengths of a box around the object, in its own axes, anywhere in
    // which a particle may be born; zero is the object's position itself.
    Vector3 shapeSize{};
    // Starts full: maxParticles are born when the emitter is enabled with
    // none alive (a cloud bank that is there before anyone looks).
    bool prewarm = false;

    void play() { playing = true; }
    // No more are born; the living ones live out their time.
    void stop() { playing = false; }
    // Bursts `count` particles now, playing or not (up to maxParticles).
    void emit(int count);
    const std::vector<Particle>& particles() const { return particles_; }

    void onEnable() override;
    void update() override;

    static void describe(TypeBuilder<ParticleEmitter>& t);

private:
    Vector3 direction() const;
    Vector3 birthPlace() const;

    std::vector<Particle> particles_;
    float owed_ = 0.0f;  // fraction of a particle carried to the next frame
};

}  // namespace pd
