#pragma once
// Tracers, impact bursts and the look of shots, for the player's weapons and
// for enemies (they reach it through the main camera: CameraControl.player
// -> FpsPlayer.weaponEffects). Tracers and bursts come from fixed pools of
// objects made on first use, so shooting creates nothing once under way;
// when a pool is used up the oldest entry is taken over.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace pd {

class MeshRenderer;
class ParticleEmitter;

class WeaponEffects : public Component {
public:
    int tracerPoolSize = 24;
    int impactPoolSize = 16;
    // A tracer is a streak of this length flying at this speed.
    float tracerSpeed = 300.0f;
    float tracerLength = 2.5f;
    float tracerWidth = 0.02f;
    Color playerTracerColor{1.0f, 0.9f, 0.55f, 1.0f};
    Color enemyTracerColor{1.0f, 0.45f, 0.2f, 1.0f};
    // Below this height a tracer counts as under water and flies its
    // under-water distance.
    float waterLevel = -100000.0f;
    float impactLifetime = 1.0f;
    int impactParticles = 8;
    Color impactColor{0.55f, 0.5f, 0.45f, 1.0f};
    Color fleshColor{0.6f, 0.05f, 0.05f, 1.0f};

    // A tracer from `start` along `direction` (need not be unit length),
    // ending after tracerDist (tracerDistUnderwater when it starts under water).
    void bulletTracer(Vector3 direction, Vector3 start, float tracerDist, float tracerDistUnderwater, bool isPlayer);
    // A small burst where a shot struck, facing out of the surface; `flesh`
    // for hits on soldiers.
    void impact(Vector3 point, Vector3 normal, bool flesh);

    int activeTracers() const;
    int activeImpacts() const;

    // The effects of the player the main camera shows, or nullptr.
    static WeaponEffects* forMainCamera();

    void update() override;
    void onDestroy() override;

    static void describe(TypeBuilder<WeaponEffects>& t);

private:
    struct Tracer {
        Ref<GameObject> object;
        Ref<MeshRenderer> look;
        Vector3 start{};
        Vector3 direction{};
        float travelled = 0.0f;
        float distance = 0.0f;
        int bornFrame = 0;
        bool active = false;
    };
    struct Burst {
        Ref<GameObject> object;
        Ref<ParticleEmitter> emitter;
        float left = 0.0f;
    };
    Tracer& takeTracer();
    Burst& takeBurst();
    void placeTracer(Tracer& t);

    std::vector<Tracer> tracers_;
    std::vector<Burst> bursts_;
    std::size_t nextTracer_ = 0;
    std::size_t nextBurst_ = 0;
};

}  // namespace pd
