/*
 * A collision sets off the whole blast in one call. onCollisionEnter starts the sound and the
 * effect, gathers the nearby colliders into effectedObjects and hands over to explode, which
 * hurts, pushes and at the end destroys the grenade's object. The position is read once, so sound,
 * effect, search and force share one centre. The search has to come before explode, because that
 * list is what explode walks; colliders already configured in it are handled as well.
 */
#include "enemy_ai/gernade_script.h"

#include <algorithm>

#include "platform/audio/audio_source.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/kit/fps_player.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_loader.h"

void GernadeScript::describe(pd::TypeBuilder<GernadeScript>& t) {
    t.field("ExplosionForce", &GernadeScript::ExplosionForce)
        .field("PlayerDamage", &GernadeScript::PlayerDamage)
        .field("BlastPrefab", &GernadeScript::BlastPrefab)
        .field("ExplosionRange", &GernadeScript::ExplosionRange)
        .field("playerTag", &GernadeScript::playerTag)
        .field("effectedObjects", &GernadeScript::effectedObjects);
}
PD_COMPONENT(GernadeScript)

void GernadeScript::onCollisionEnter(const pd::Collision& collision) {
    // Several contacts of one step arrive before the destroy takes effect.
    if (exploded_) return;
    exploded_ = true;
    const pd::Vector3 centre = transform().position();
    // A collision that carries no collider skips sound, effect and search, but explode still runs
    // and removes the grenade.
    if (collision.collider) {
        playSound(centre);
        if (BlastPrefab) {
            if (pd::GameObject* blast = pd::instantiate(BlastPrefab, centre, pd::Quaternion::identity()))
                pd::destroy(blast, blastLifetime);
        }
        std::vector<pd::Collider*> caught;
        pd::Physics::overlapSphere(centre, ExplosionRange, caught, pd::Physics::AllLayers);
        for (pd::Collider* c : caught) effectedObjects.emplace_back(c);
    }
    explode(centre);
}

void GernadeScript::playSound(pd::Vector3 centre) {
    auto* source = getComponent<pd::AudioSource>();
    // Without a source or a clip the grenade explodes silently; the rest of the blast goes on.
    if (!source || !source->clip()) return;
    // The grenade is gone at the end of this frame and its source with it, so
    // the sound plays from an object of its own that outlasts the clip.
    pd::GameObject* holder = pd::GameObject::create(gameObject().name() + "Sound");
    holder->transform().setPosition(centre);
    auto* copy = holder->addComponent<pd::AudioSource>();
    // The copy is started by hand once its clip, volume, pitch and blend are set.
    copy->setPlayOnAwake(false);
    copy->setClip(source->clip());
    copy->setVolume(source->volume());
    copy->setPitch(source->pitch());
    copy->setSpatialBlend(source->spatialBlend());
    copy->play();
    // Pitch changes the playing time: a 2 s clip at pitch 0.5 needs 4 s, at pitch 2 only 1 s.
    pd::destroy(holder, source->clip()->length() / source->pitch());
}

void GernadeScript::explode(pd::Vector3 centre) {
    // A local reference can still be tested after this component is destroyed, without touching a
    // member.
    const pd::Ref<GernadeScript> self(this);
    // A player or body with several colliders in the blast is hurt and pushed once.
    std::vector<const pd::Object*> hurt;
    std::vector<const pd::Object*> pushed;
    auto once = [](std::vector<const pd::Object*>& seen, const pd::Object* o) {
        if (std::find(seen.begin(), seen.end(), o) != seen.end()) return false;
        seen.push_back(o);
        return true;
    };
    for (std::size_t i = 0; i < effectedObjects.size(); ++i) {
        pd::Collider* c = effectedObjects[i].get();
        if (!c) continue;
        pd::GameObject& object = c->gameObject();
        if (object.compareTag(playerTag)) {
            pd::Log::info("DamagePlayer");
            // once is asked only when a player was found. With the default damage, a player with
            // three colliders loses 30, not 90.
            if (auto* player = object.getComponent<pd::FpsPlayer>(); player && once(hurt, player)) {
                player->applyDamage(PlayerDamage, &transform(), false);
                // The player's death may have taken the grenade with it.
                if (!self) return;
                // The damage call may also have destroyed this collider, so it is fetched again
                // before the push below uses it.
                c = effectedObjects[i].get();
                if (!c) continue;
            }
        }
        // This stands outside the tag test, so a player with a rigidbody is both hurt and pushed.
        if (auto* body = c->gameObject().getComponent<pd::Rigidbody>(); body && once(pushed, body))
            body->addExplosionForce(ExplosionForce, centre, ExplosionRange);
    }
    pd::destroy(&gameObject());
}
