/*
 * Groups an enemy's modes, flags, numbers and object references into EnemyData, which each enemy
 * holds by value, so one enemy's changes do not reach another. The describe functions bind the
 * members to names, and EnemyData's nests the other three structs. A new member needs its own line
 * there to be visible to reflection.
 */
#pragma once
// The tuning and live flags of one enemy soldier, filled per enemy by the
// level designer. The behaviour writes the flags of Booleans and the two
// shot counters of SetValues at run time, so they are state as well as
// settings.

#include <string>

#include "platform/audio/audio_source.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

// Picks the patrol goal in SetDestinationforGuard: none, a random mesh point nearby, or a random
// child of NavMeshPositionsObject. It stops mattering while a hunt is on.
enum class GuardType : int { Idel = 0, RandomGuard = 1, FixedPointsGuards = 2 };
// Says what may start a hunt besides the player coming into chase range, which works in every
// mode.
enum class HuntPlayer : int { OnGethHitOrInRange = 0, OnFirstFire = 1, OnAwake = 2 };
enum class AttackType : int { AttackFromSinglePlace = 0, AttackFromDifferentPlaces = 1 };

PD_ENUM_NAMES(GuardType, {"Idel", GuardType::Idel}, {"RandomGuard", GuardType::RandomGuard},
              {"FixedPointsGuards", GuardType::FixedPointsGuards})
PD_ENUM_NAMES(HuntPlayer, {"OnGethHitOrInRange", HuntPlayer::OnGethHitOrInRange},
              {"OnFirstFire", HuntPlayer::OnFirstFire}, {"OnAwake", HuntPlayer::OnAwake})
PD_ENUM_NAMES(AttackType, {"AttackFromSinglePlace", AttackType::AttackFromSinglePlace},
              {"AttackFromDifferentPlaces", AttackType::AttackFromDifferentPlaces})

struct SetValues {
    // The three speeds go to the agent unchanged, so data left at 0 asks for no movement.
    // injurdRunSpeed replaces runSpeed in a hunt once Health is 50 or less.
    float runSpeed = 0.0f;
    float walkSpeed = 0.0f;
    float injurdRunSpeed = 0.0f;
    float GernadeRange = 50.0f;
    float GernadeAccuracy = 20.0f;
    // Also the mask of the ray that confirms a hiding spot. At 0 it selects no layer, so an enemy
    // with isHideable finds no cover and runs at the player.
    int HideLayer = 0;  // layer mask of the cover markers
    int shootCount = 0;
    int hideShootCount = 0;
    int GernadeThrowChance = 0;  // in tenths: 0 never, 10 always
    float shotDelay = 0.5f;
    float shootAccuracy = 1.5f;
    // Chase range is shotRange + 20, give-up range shotRange + 10.
    float shotRange = 100.0f;

    static void describe(pd::TypeBuilder<SetValues>& t) {
        t.field("runSpeed", &SetValues::runSpeed)
            .field("walkSpeed", &SetValues::walkSpeed)
            .field("injurdRunSpeed", &SetValues::injurdRunSpeed)
            .field("GernadeRange", &SetValues::GernadeRange)
            .field("GernadeAccuracy", &SetValues::GernadeAccuracy)
            .field("HideLayer", &SetValues::HideLayer)
            .field("shootCount", &SetValues::shootCount)
            .field("hideShootCount", &SetValues::hideShootCount)
            .field("GernadeThrowChance", &SetValues::GernadeThrowChance)
            .field("shotDelay", &SetValues::shotDelay)
            .field("shootAccuracy", &SetValues::shootAccuracy)
            .field("shotRange", &SetValues::shotRange);
    }
};

struct Booleans {
    // While up, Move keeps sending the agent to its destination; while down, it stops the agent.
    // It also gates the planning of a new goal in MyUpdate.
    bool moveFlag = false;
    // A request for a new patrol point, raised on arrival and consumed by SetDestinationforGuard.
    bool changeDestination = false;
    // Holds the hunt's goal fixed until the player gets beyond shotRange + 10.
    bool IsHuntPlayerStart = false;
    bool isStartShooting = false;
    bool isStartGoingToLocation = false;
    // Also set when no cover was found, so it does not prove that the enemy stands at its
    // destination.
    bool IsReachedToLocation = false;
    bool startChase = false;
    bool isHideable = false;
    // Without a template in ragdol, DeathAction logs an error and falls back to the animated
    // death.
    bool isRagdol = false;
    bool isUseGernede = false;

    static void describe(pd::TypeBuilder<Booleans>& t) {
        t.field("moveFlag", &Booleans::moveFlag)
            .field("changeDestination", &Booleans::changeDestination)
            .field("IsHuntPlayerStart", &Booleans::IsHuntPlayerStart)
            .field("isStartShooting", &Booleans::isStartShooting)
            .field("isStartGoingToLocation", &Booleans::isStartGoingToLocation)
            .field("IsReachedToLocation", &Booleans::IsReachedToLocation)
            .field("startChase", &Booleans::startChase)
            .field("isHideable", &Booleans::isHideable)
            .field("isRagdol", &Booleans::isRagdol)
            .field("isUseGernede", &Booleans::isUseGernede);
    }
};

struct MyAudio {
    // May be absent: the enemy is then silent.
    pd::Ref<pd::AudioSource> myAudioSource;
    std::string ShootSound;
    std::string HitSound;
    // Heard half a second after the killing hit, because DeathAction waits before playing it.
    std::string DeathSound;

    static void describe(pd::TypeBuilder<MyAudio>& t) {
        t.field("myAudioSource", &MyAudio::myAudioSource)
            .field("ShootSound", &MyAudio::ShootSound)
            .field("HitSound", &MyAudio::HitSound)
            .field("DeathSound", &MyAudio::DeathSound);
    }
};

struct EnemyData {
    GuardType m_GuardType = GuardType::Idel;
    HuntPlayer m_HuntPlayer = HuntPlayer::OnGethHitOrInRange;
    AttackType m_AttackType = AttackType::AttackFromSinglePlace;
    Booleans m_Booleans;
    SetValues m_SetValues;
    MyAudio m_MyAudio;
    // DeathAction poses the copy by object name: each active bone takes the place of the first
    // active transform with the same name, and bones without a match keep the template's pose.
    pd::TemplateRef ragdol;
    // Bullets take 5 each, so from 100 the tenth brings the injured run at 50 and the twentieth
    // kills at 0.
    float Health = 100.0f;
    // Its direct children are the patrol points of FixedPointsGuards.
    pd::Ref<pd::GameObject> NavMeshPositionsObject;
    // May be absent; start otherwise stores its local position and rotation.
    pd::Ref<pd::GameObject> Gun;
    pd::Ref<pd::GameObject> GunPosition;
    pd::TemplateRef Gernade;
    // Switched off by DeadAction if the enemy dies during an attack, so the flash does not stay
    // lit on the body.
    pd::Ref<pd::GameObject> MuzzelFash;
    pd::Ref<pd::GameObject> shotPos;
    pd::Ref<pd::GameObject> InHandGernade;

    static void describe(pd::TypeBuilder<EnemyData>& t) {
        t.field("m_GuardType", &EnemyData::m_GuardType)
            .field("m_HuntPlayer", &EnemyData::m_HuntPlayer)
            .field("m_AttackType", &EnemyData::m_AttackType)
            .field("m_Booleans", &EnemyData::m_Booleans)
            .field("m_SetValues", &EnemyData::m_SetValues)
            .field("m_MyAudio", &EnemyData::m_MyAudio)
            .field("ragdol", &EnemyData::ragdol)
            .field("Health", &EnemyData::Health)
            .field("NavMeshPositionsObject", &EnemyData::NavMeshPositionsObject)
            .field("Gun", &EnemyData::Gun)
            .field("GunPosition", &EnemyData::GunPosition)
            .field("Gernade", &EnemyData::Gernade)
            .field("MuzzelFash", &EnemyData::MuzzelFash)
            .field("shotPos", &EnemyData::shotPos)
            .field("InHandGernade", &EnemyData::InHandGernade);
    }
};
