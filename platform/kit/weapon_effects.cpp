/*
 * Shows bullet streaks and impact bursts from two pools of scene objects, so that firing does not
 * create objects each time. bulletTracer and impact take the next entry of their pool through
 * takeTracer and takeBurst, which build its object when needed, and set it going. update then
 * moves the streaks along, hides those that have arrived and runs down the bursts' time. onDestroy
 * removes the pooled objects.
 */
#include "platform/kit/weapon_effects.h"

#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/kit/camera_control.h"
#include "platform/kit/fps_player.h"
#include "platform/look/mesh_renderer.h"
#include "platform/look/particle_emitter.h"

namespace pd {

void WeaponEffects::describe(TypeBuilder<WeaponEffects>& t) {
    t.field("tracerPoolSize", &WeaponEffects::tracerPoolSize)
        .field("impactPoolSize", &WeaponEffects::impactPoolSize)
        .field("tracerSpeed", &WeaponEffects::tracerSpeed)
        .field("tracerLength", &WeaponEffects::tracerLength)
        .field("tracerWidth", &WeaponEffects::tracerWidth)
        .field("playerTracerColor", &WeaponEffects::playerTracerColor)
        .field("enemyTracerColor", &WeaponEffects::enemyTracerColor)
        .field("waterLevel", &WeaponEffects::waterLevel)
        .field("impactLifetime", &WeaponEffects::impactLifetime)
        .field("impactParticles", &WeaponEffects::impactParticles)
        .field("impactColor", &WeaponEffects::impactColor)
        .field("fleshColor", &WeaponEffects::fleshColor);
}
PD_COMPONENT(WeaponEffects)

WeaponEffects* WeaponEffects::forMainCamera() {
    // Any link from camera to player to effects may be missing, and the answer is then nullptr;
    // callers need a fallback.
    CameraControl* control = CameraControl::main();
    FpsPlayer* player = control ? control->player.get() : nullptr;
    return player ? player->weaponEffects.get() : nullptr;
}

WeaponEffects::Tracer& WeaponEffects::takeTracer() {
    // The pool gets its size on first use, between 1 and 256 entries; changing tracerPoolSize
    // after that has no effect. At least one entry is needed for the remainder below.
    if (tracers_.empty()) tracers_.resize(static_cast<std::size_t>(Mathf::Clamp(tracerPoolSize, 1, 256)));
    // The oldest entry goes first, whether or not it has landed yet.
    Tracer& t = tracers_[nextTracer_];
    nextTracer_ = (nextTracer_ + 1) % tracers_.size();
    if (!t.object || !t.look) {
        // Made once; a scene change may have taken the old one.
        GameObject* g = GameObject::create("Tracer");
        auto* look = g->addComponent<MeshRenderer>();
        look->primitive = PrimitiveMesh::Box;
        look->castShadows = false;
        // Hidden until bulletTracer has a path for it.
        look->setEnabled(false);
        t.object = g;
        t.look = look;
        t.active = false;
    }
    return t;
}

// Works round its ring as takeTracer does: when all entries are in use, the oldest burst is taken
// over.
WeaponEffects::Burst& WeaponEffects::takeBurst() {
    if (bursts_.empty()) bursts_.resize(static_cast<std::size_t>(Mathf::Clamp(impactPoolSize, 1, 256)));
    Burst& b = bursts_[nextBurst_];
    nextBurst_ = (nextBurst_ + 1) % bursts_.size();
    if (!b.object || !b.emitter) {
        GameObject* g = GameObject::create("Impact");
        auto* emitter = g->addComponent<ParticleEmitter>();
        // Particles are to come only from the emit call in impact, not in a steady stream.
        emitter->playing = false;
        emitter->lifetime = 0.5f;
        emitter->size = 0.05f;
        emitter->speed = 2.0f;
        emitter->spreadAngle = 60.0f;
        emitter->gravity = 1.0f;
        emitter->maxParticles = 32;
        b.object = g;
        b.emitter = emitter;
        b.left = 0.0f;
    }
    return b;
}

void WeaponEffects::bulletTracer(Vector3 direction, Vector3 start, float tracerDist, float tracerDistUnderwater,
                                 bool isPlayer) {
    const Vector3 dir = direction.normalized();
    // Only the height of the start decides which distance applies; a shot that enters the water on
    // its way keeps the longer one.
    const float distance = start.y < waterLevel ? tracerDistUnderwater : tracerDist;
    // Checked before an entry is taken, so that a streak with no direction or length does not push
    // out one still flying.
    if (dir.sqrMagnitude() == 0.0f || !(distance > 0.0f)) return;
    Tracer& t = takeTracer();
    t.start = start;
    t.direction = dir;
    t.distance = distance;
    t.travelled = 0.0f;
    // update leaves the streak alone during this frame, whether it runs before or after the shot.
    t.bornFrame = Time::frameCount();
    t.active = true;
    MeshRenderer* look = t.look.get();
    look->material.color = isPlayer ? playerTracerColor : enemyTracerColor;
    look->setEnabled(true);
    placeTracer(t);
}

void WeaponEffects::placeTracer(Tracer& t) {
    // The streak's tail follows its head, and neither passes the end.
    const float head = Mathf::Min(t.travelled + tracerLength, t.distance);
    const float tail = Mathf::Min(t.travelled, t.distance);
    // Near the end the head stops and the tail catches up. With a streak length of 2 and a
    // distance of 10, having travelled 9 gives head 10, tail 9, a length of 1 and a centre at 9.5.
    // The minimum keeps the scale above zero.
    const float length = Mathf::Max(head - tail, 0.01f);
    Transform& tr = t.object->transform();
    tr.setPositionAndRotation(t.start + t.direction * ((head + tail) * 0.5f), Quaternion::LookRotation(t.direction));
    tr.setLocalScale({tracerWidth, tracerWidth, length});
}

void WeaponEffects::impact(Vector3 point, Vector3 normal, bool flesh) {
    Burst& b = takeBurst();
    Vector3 out = normal.normalized();
    // A missing normal still needs some direction to face, so the burst goes upwards.
    if (out.sqrMagnitude() == 0.0f) out = Vector3::up();
    // Two centimetres off the surface, so that the burst does not start inside it.
    b.object->transform().setPositionAndRotation(point + out * 0.02f, Quaternion::LookRotation(out));
    ParticleEmitter* emitter = b.emitter.get();
    emitter->color = flesh ? fleshColor : impactColor;
    emitter->emit(Mathf::Clamp(impactParticles, 0, emitter->maxParticles));
    // This is the time activeImpacts counts by; takeBurst does not look at it when choosing an
    // entry.
    b.left = impactLifetime;
}

int WeaponEffects::activeTracers() const {
    int n = 0;
    for (const Tracer& t : tracers_) n += t.active ? 1 : 0;
    return n;
}

int WeaponEffects::activeImpacts() const {
    int n = 0;
    for (const Burst& b : bursts_) n += b.left > 0.0f ? 1 : 0;
    return n;
}

void WeaponEffects::update() {
    const float dt = Time::deltaTime();
    const int frame = Time::frameCount();
    for (Tracer& t : tracers_) {
        // One fired this frame shows where it starts before it flies.
        if (!t.active || t.bornFrame == frame) continue;
        MeshRenderer* look = t.look.get();
        // The renderer may have gone with its scene. The entry is only marked idle here;
        // takeTracer builds a new object when its turn comes.
        if (!look) {
            t.active = false;
            continue;
        }
        t.travelled += tracerSpeed * dt;
        if (t.travelled >= t.distance) {
            t.active = false;
            look->setEnabled(false);
            continue;
        }
        placeTracer(t);
    }
    // A burst's particles are gone within its time; then it is free again.
    for (Burst& b : bursts_)
        if (b.left > 0.0f) b.left -= dt;
}

// The pooled objects are created on their own, not under this one, so they have to be destroyed by
// hand. Without a current world there is nothing to destroy them through.
void WeaponEffects::onDestroy() {
    World* world = World::currentOrNull();
    if (!world) return;
    for (Tracer& t : tracers_) world->destroy(t.object.get());
    for (Burst& b : bursts_) world->destroy(b.object.get());
}

}  // namespace pd
