/*
 * Registers two components with their fields and turns a tagged body part's trigger exit into
 * clearing the animator's "InTrigger" flag.
 */
#include "enemy_ai/hide_location_script.h"

#include "platform/core/game_object.h"
#include "platform/physics/collider.h"

void HideLocationScript::describe(pd::TypeBuilder<HideLocationScript>& t) {
    t.field("IsOccupied", &HideLocationScript::IsOccupied);
}
PD_COMPONENT(HideLocationScript)

void HideableSitAI::describe(pd::TypeBuilder<HideableSitAI>& t) {
    t.field("EnemyAnimator", &HideableSitAI::EnemyAnimator);
}
PD_COMPONENT(HideableSitAI)

void HideableSitAI::onTriggerExit(pd::Collider& other) {
    if (!other.gameObject().compareTag("Flesh")) return;
    // With no animator set, or after it is destroyed, the exit does nothing.
    if (pd::Animator* a = EnemyAnimator.get()) a->setBool("InTrigger", false);
}
