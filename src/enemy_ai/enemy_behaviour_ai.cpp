/*
 * Decides where an enemy goes and whether it attacks. MyUpdate measures the distance to the
 * player, and the steps it calls pass their decisions on through the flags in m_Data.m_Booleans
 * and through myAgentDestination, which Move hands to the agent last. The order matters: a chase
 * noticed in one call becomes a destination in SetDestinationforGuard on the next. FindHidePlace
 * supplies the goal for enemies that use cover and reserves the marker it picks. start has to run
 * first, since it looks up the agent and animator and joins the manager's list.
 */
#include "enemy_ai/enemy_behaviour_ai.h"

#include <array>
#include <typeinfo>

#include "enemy_ai/enemy_manager.h"
#include "enemy_ai/hide_location_script.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/transform.h"
#include "platform/nav/nav_mesh.h"
#include "platform/physics/physics.h"

using pd::Vector3;

namespace {
constexpr float chaseMargin = 20.0f;
// Keeps an enemy at the edge of its range from flickering between states: with shotRange 100 it
// attacks at 100 or closer and gives up only beyond 110.
constexpr float giveUpMargin = 10.0f;
constexpr float arrivalDistance = 2.0f;
constexpr float patrolRadius = 20.0f;
constexpr float injuredHealth = 50.0f;
// Lifts the sight ray off the base of the box. Cover so low that the ray passes over it gives no
// hit and is refused.
constexpr float probeHeight = 2.0f;
// Room for the colliders of a busy cover search, so that an enemy's first
// search does not allocate in the middle of a fight.
constexpr std::size_t coverScratch = 64;

// The object's first box collider and first cover script (what getComponent
// gives), found in one walk over its components: both classes are final, so
// a type test is exact, and far cheaper than two dynamic_cast walks for each
// of the many markers a search looks at.
void coverParts(const pd::GameObject& g, pd::BoxCollider*& box, HideLocationScript*& marker) {
    // Cleared before the walk, so a null afterwards means the object lacks that component.
    box = nullptr;
    marker = nullptr;
    for (const auto& owned : g.components()) {
        pd::Component& c = *owned;
        const std::type_info& type = typeid(c);
        if (!box && type == typeid(pd::BoxCollider)) box = static_cast<pd::BoxCollider*>(&c);
        if (!marker && type == typeid(HideLocationScript)) marker = static_cast<HideLocationScript*>(&c);
        if (box && marker) return;
    }
}
}  // namespace

// Binds members to names for reflection. ApplyDamage is overloaded, so the cast picks the bool
// version; the float one is not bound here.
void EnemyBehaviourAI::describe(pd::TypeBuilder<EnemyBehaviourAI>& t) {
    t.field("onDie", &EnemyBehaviourAI::onDie)
        .field("m_Target", &EnemyBehaviourAI::m_Target)
        .field("m_Data", &EnemyBehaviourAI::m_Data)
        .field("myAgentDestination", &EnemyBehaviourAI::myAgentDestination)
        .field("ShootPosition", &EnemyBehaviourAI::ShootPosition)
        .field("tempstartpos", &EnemyBehaviourAI::tempstartpos)
        .field("isStartGoingToShootPosition", &EnemyBehaviourAI::isStartGoingToShootPosition)
        .field("IsLocationSet", &EnemyBehaviourAI::IsLocationSet)
        .field("lasthideplace", &EnemyBehaviourAI::lasthideplace)
        .field("isgernadethrow", &EnemyBehaviourAI::isgernadethrow)
        .field("isGernadeStart", &EnemyBehaviourAI::isGernadeStart)
        .field("isCheckForGernade", &EnemyBehaviourAI::isCheckForGernade)
        .field("isStopAttack", &EnemyBehaviourAI::isStopAttack)
        .op("MyUpdate", &EnemyBehaviourAI::MyUpdate)
        .op("SetDestinationforGuard", &EnemyBehaviourAI::SetDestinationforGuard)
        .op("CheckPlayerInChaseRange", &EnemyBehaviourAI::CheckPlayerInChaseRange)
        .op("ChangeDestination", &EnemyBehaviourAI::ChangeDestination)
        .op("CheckPlayerInShootingRange", &EnemyBehaviourAI::CheckPlayerInShootingRange)
        .op("CheckPlayerIsOutOfShootingRange", &EnemyBehaviourAI::CheckPlayerIsOutOfShootingRange)
        .op("Move", &EnemyBehaviourAI::Move)
        .op("SetWalkAndRunAnimation", &EnemyBehaviourAI::SetWalkAndRunAnimation)
        .op("ThrowGernade", &EnemyBehaviourAI::ThrowGernade)
        .op("ThrowGernadeEnd", &EnemyBehaviourAI::ThrowGernadeEnd)
        .op("InstantiateGernate", &EnemyBehaviourAI::InstantiateGernate)
        .op("ApplyDamage", static_cast<void (EnemyBehaviourAI::*)(bool)>(&EnemyBehaviourAI::ApplyDamage))
        .op("DeadAction", &EnemyBehaviourAI::DeadAction);
}
PD_COMPONENT(EnemyBehaviourAI)

pd::Transform* EnemyBehaviourAI::target() {
    if (pd::GameObject* g = m_Target.get()) return &g->transform();
    if (!targetReported_) {
        targetReported_ = true;
        pd::Log::error("EnemyBehaviourAI: '" + gameObject().path() + "' has no m_Target");
    }
    return nullptr;
}

void EnemyBehaviourAI::start() {
    SetAndGetValues();
    HideLocations.reserve(coverScratch);
    Dis.reserve(coverScratch);
    overlap_.reserve(coverScratch);
    if (pd::GameObject* gun = m_Data.Gun.get()) {
        tempgunposition = gun->transform().localPosition();
        tempgunRotation = gun->transform().localRotation();
    }
    isStopAttack = true;
    // A patrolling guard starts with both flags up, so its first MyUpdate picks a destination. For
    // an Idel guard whose data leaves moveFlag down, MyUpdate skips SetDestinationforGuard until
    // CheckPlayerInChaseRange raises the flag, which holds back even HuntPlayer::OnAwake.
    if (m_Data.m_GuardType != GuardType::Idel) {
        m_Data.m_Booleans.changeDestination = true;
        m_Data.m_Booleans.moveFlag = true;
    } else {
        SetAnimatorState("IsIdel", "IdelType", static_cast<float>(pd::Random::range(0, 2)));
    }
}

// Run this once per enemy: AddInList does not look for duplicates, and a second entry would make
// the manager call MyUpdate twice a frame. The agent and animator may be missing, so code using
// them checks for null.
void EnemyBehaviourAI::SetAndGetValues() {
    if (EnemyManager* manager = EnemyManager::Instance()) {
        manager->AddInList(this);
    } else {
        pd::Log::error("EnemyBehaviourAI: no EnemyManager in the scene for '" + gameObject().path() + "'");
    }
    myTransform = &transform();
    myAnimator = getComponent<pd::Animator>();
    myAgent = getComponent<pd::NavMeshAgent>();
}

void EnemyBehaviourAI::MyUpdate() {
    pd::Transform* player = target();
    if (!player) return;
    Booleans& b = m_Data.m_Booleans;
    const float dis = GetDistance(position(), player->position());
    // Once a hunt has begun this block is skipped, so the player's later movement does not alter
    // the chosen destination here.
    if (!b.IsHuntPlayerStart) {
        if (b.moveFlag) SetDestinationforGuard();
        if (!b.startChase) CheckPlayerInChaseRange(dis);
    }
    ChangeDestination(dis);
    // ChangeDestination may just have started the attack. Reading the flag after it leads to the
    // give-up check then, not to a second onStartAttack in the same frame.
    if (b.isStartShooting) {
        CheckPlayerIsOutOfShootingRange(dis);
    } else {
        CheckPlayerInShootingRange(dis);
    }
    // Runs on each call for as long as isgernadethrow is up, so the throw has to lower it to
    // launch just once.
    if (isgernadethrow && onInstantiateGernate) onInstantiateGernate();
    Move();
}

void EnemyBehaviourAI::SetDestinationforGuard() {
    Booleans& b = m_Data.m_Booleans;
    // IsFirstFire is static, so one shot rouses every OnFirstFire enemy that gets here. The last
    // condition applies to all three modes and holds again once CheckPlayerIsOutOfShootingRange
    // has cleared IsHuntPlayerStart.
    const bool hunt = m_Data.m_HuntPlayer == HuntPlayer::OnAwake ||
                      (m_Data.m_HuntPlayer == HuntPlayer::OnFirstFire && IsFirstFire) ||
                      (b.startChase && !b.IsHuntPlayerStart);
    if (hunt) {
        pd::Transform* player = target();
        if (!player) return;
        // ChangeDestination ignores arrivals while this is up, so it has to drop for the arrival
        // at the new goal to be noticed.
        b.changeDestination = false;
        b.IsHuntPlayerStart = true;
        b.isStartGoingToLocation = true;
        b.IsReachedToLocation = false;
        if (b.isHideable) {
            // IsLocationSet goes in by reference and is overwritten by the search, so it is tested
            // only after the call.
            const Vector3 spot = FindHidePlace(IsLocationSet);
            if (IsLocationSet) {
                myAgentDestination = spot;
            } else {
                myAgentDestination = player->position();
                // Without cover there is no arrival to wait for. Marking it reached lets
                // CheckPlayerInShootingRange open the attack on the way to the player.
                b.IsReachedToLocation = true;
            }
        } else if (b.isStartShooting) {
            myAgentDestination = RandomNavSphere(position(), patrolRadius, pd::NavMesh::AllAreas);
        } else {
            myAgentDestination = player->position();
        }
        // Move stops the agent when moveFlag is down but does not release it again, so a new hunt
        // has to.
        if (pd::NavMeshAgent* agent = myAgent.get()) agent->setStopped(false);
        SetWalkAndRunAnimation();
        return;
    }
    if (b.changeDestination && !b.IsHuntPlayerStart) {
        b.IsReachedToLocation = false;
        // Lowered before the switch, so a point is picked once per arrival. A missing
        // NavMeshPositionsObject is likewise logged once per request, not on every frame, and the
        // old destination stays.
        b.changeDestination = false;
        switch (m_Data.m_GuardType) {
            case GuardType::RandomGuard:
                myAgentDestination = RandomNavSphere(position(), patrolRadius, pd::NavMesh::AllAreas);
                break;
            case GuardType::FixedPointsGuards: {
                pd::GameObject* points = m_Data.NavMeshPositionsObject.get();
                if (!points) {
                    pd::Log::error("EnemyBehaviourAI: '" + gameObject().path() + "' has no NavMeshPositionsObject");
                    break;
                }
                const int index = pd::Random::range(0, points->transform().childCount());
                if (pd::Transform* point = points->transform().getChild(index)) myAgentDestination = point->position();
                break;
            }
            case GuardType::Idel:
                break;
        }
    }
    SetWalkAndRunAnimation();
}

void EnemyBehaviourAI::CheckPlayerInChaseRange(float dis) {
    Booleans& b = m_Data.m_Booleans;
    // With shotRange 100 the player is noticed at 120 or closer. Raising moveFlag also gets an
    // Idel guard out of its standstill.
    if (!b.isStartShooting && dis <= m_Data.m_SetValues.shotRange + chaseMargin) {
        b.moveFlag = true;
        b.startChase = true;
    }
}

void EnemyBehaviourAI::ChangeDestination(float dis) {
    Booleans& b = m_Data.m_Booleans;
    if (b.changeDestination || b.IsReachedToLocation) return;
    if (GetDistance(myAgentDestination, position()) >= arrivalDistance) return;
    if (b.isHideable && b.isStartGoingToLocation) {
        // changeDestination stays down, so an enemy in cover is not sent off to a new point.
        // Opening the attack is left to the range check MyUpdate makes next.
        b.IsReachedToLocation = true;
        pd::Log::info("shootingcount");
    } else {
        b.changeDestination = true;
        b.IsReachedToLocation = true;
        // Comes after IsReachedToLocation is set, because an enemy still under way can be refused.
        // If it was already shooting, this starts the attack anew from the new place.
        CheckPlayerInShootingRange(dis);
    }
}

void EnemyBehaviourAI::CheckPlayerInShootingRange(float dis) {
    Booleans& b = m_Data.m_Booleans;
    if (dis > m_Data.m_SetValues.shotRange) return;
    pd::Log::info("Shooting");
    // An enemy that uses cover holds fire until it has arrived. One without cover may open fire
    // while moving, but once shooting it must finish a change of place before the attack starts
    // again.
    if ((b.isHideable && !b.IsReachedToLocation) || (!b.IsReachedToLocation && b.isStartShooting)) return;
    b.isStartShooting = true;
    b.moveFlag = false;
    isStopAttack = false;
    if (onStartAttack) onStartAttack();
}

void EnemyBehaviourAI::CheckPlayerIsOutOfShootingRange(float dis) {
    Booleans& b = m_Data.m_Booleans;
    // startChase is not lowered here, so if it is up the next MyUpdate plans a new hunt instead of
    // going back to patrol.
    if (dis > m_Data.m_SetValues.shotRange + giveUpMargin) {
        b.IsHuntPlayerStart = false;
        b.isStartShooting = false;
        isStopAttack = true;
        b.moveFlag = true;
    }
}

void EnemyBehaviourAI::Move() {
    pd::NavMeshAgent* agent = myAgent.get();
    if (!agent) return;
    if (m_Data.m_Booleans.moveFlag) {
        agent->setDestination(myAgentDestination);
    } else {
        agent->setStopped(true);
    }
}

Vector3 EnemyBehaviourAI::RandomNavSphere(Vector3 origin, float dist, int layermask) {
    // The probe lies up to dist from origin and the mesh point up to dist from the probe, so with
    // 20 the result can be as far as 40 away.
    const Vector3 probe = pd::Random::insideUnitSphere() * dist + origin;
    pd::NavMeshHit hit;
    // Without a point of the mesh near the probe the enemy stays where it is.
    if (!pd::NavMesh::samplePosition(probe, hit, dist, layermask)) return origin;
    return hit.position;
}

void EnemyBehaviourAI::SetWalkAndRunAnimation() {
    pd::NavMeshAgent* agent = myAgent.get();
    const SetValues& v = m_Data.m_SetValues;
    if (m_Data.m_Booleans.IsHuntPlayerStart) {
        const bool injured = m_Data.Health <= injuredHealth;
        SetAnimatorState("IsRun", "RunType", injured ? 1.0f : 0.0f);
        if (agent) agent->setSpeed(injured ? v.injurdRunSpeed : v.runSpeed);
    } else {
        SetAnimatorState("IsWalk", "", 0.0f);
        if (agent) agent->setSpeed(v.walkSpeed);
    }
}

void EnemyBehaviourAI::SetAnimatorState(const std::string& animName, const std::string& typeName, float val) {
    pd::Animator* a = myAnimator.get();
    if (!a) return;
    if (!typeName.empty()) a->setFloat(typeName, val);
    // Must come before the final setBool: for IsRun the loop lowers the flag and the last line
    // raises it again.
    for (const char* flag : {"IsRun", "IsShooting", "IsHited", "IsIdel", "IsWalking", "IsGernade"})
        a->setBool(flag, false);
    a->setBool(animName, true);
}

Vector3 EnemyBehaviourAI::FindHidePlace(bool& IsLocation) {
    // The cover claimed by the previous search is given back before any return, so a failed search
    // leaves this enemy holding none.
    if (pd::BoxCollider* last = lasthideplace.get()) {
        if (auto* marker = last->gameObject().getComponent<HideLocationScript>()) marker->IsOccupied = false;
    }
    IsLocation = false;
    pd::Transform* player = target();
    if (!player) return Vector3::zero();
    const Vector3 playerPos = player->position();
    const float range = m_Data.m_SetValues.shotRange;
    const int layers = m_Data.m_SetValues.HideLayer;

    HideLocations.clear();
    // Centred on the player, not on the enemy, so cover counts only within shooting range of the
    // player.
    pd::Physics::overlapSphere(playerPos, range, overlap_, layers);
    for (pd::Collider* c : overlap_) HideLocations.emplace_back(c);
    if (HideLocations.empty()) return Vector3::zero();

    float nearest = 10000000.0f;
    std::size_t chosen = 0;
    bool any = false;
    const Vector3 own = position();
    // Rejected entries are erased without advancing i. chosen stays valid because erasures happen
    // only behind it: from A taken, B at 30 and C at 12, A goes, B becomes index 0 and C at index
    // 1 wins.
    for (std::size_t i = 0; i < HideLocations.size();) {
        pd::GameObject& g = HideLocations[i]->gameObject();
        pd::BoxCollider* box = nullptr;
        HideLocationScript* marker = nullptr;
        coverParts(g, box, marker);
        if (box && !marker) pd::Log::error("EnemyBehaviourAI: cover '" + g.path() + "' has no HideLocationScript");
        // Refusing lasthideplace makes the enemy change cover on each search. It also skips a
        // marker whose rays failed last time, as it is recorded before they are cast.
        if (!box || !marker || lasthideplace == box || marker->IsOccupied) {
            HideLocations.erase(HideLocations.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const float d = GetDistance(own, g.transform().position());
        Dis.push_back(d);
        if (d < nearest) {
            nearest = d;
            chosen = i;
            any = true;
        }
        ++i;
    }
    Dis.clear();
    if (!any) return Vector3::zero();

    pd::Collider* candidate = HideLocations[chosen].get();
    pd::GameObject& markerObject = candidate->gameObject();
    auto* box = markerObject.getComponent<pd::BoxCollider>();
    lasthideplace = box;

    const pd::Transform& tr = markerObject.transform();
    const Vector3 p = tr.position();
    const Vector3 R = tr.right();
    const Vector3 U = tr.up();
    const Vector3 F = tr.forward();
    const Vector3 c = box->center();
    const Vector3 s = box->size();
    // Offsets of two opposite box corners from the marker. Unrotated and unscaled at (10, 0, 5)
    // with centre 0 and size (4, 2, 2), m is (-2, -1, -1) and n is (2, 1, 1).
    const Vector3 m = tr.transformPoint(c - s / 2.0f) - p;
    const Vector3 n = tr.transformPoint(c + s / 2.0f) - p;
    auto Q = [&](float a, float b) { return p + R * a + U * m.y + F * b; };

    struct Side {
        Vector3 point, p1, p2, probe1, probe2, shootOffset;
    };
    const std::array<Side, 4> sides{{
        {p + U * m.y + F * m.z, Q(m.x, m.z), Q(n.x, m.z), {-1, 0, 1}, {1, 0, -1}, {-3.8f, 0, -3.8f}},
        {p + U * m.y + F * n.z, Q(m.x, n.z), Q(n.x, n.z), {-1, 0, -1}, {1, 0, 1}, {-3.8f, 0, 3.8f}},
        {p + R * m.x + U * m.y, Q(m.x, m.z), Q(m.x, n.z), {1, 0, 1}, {-1, 0, -1}, {3.8f, 0, -3.8f}},
        {p + R * n.x + U * m.y, Q(n.x, m.z), Q(n.x, n.z), {1, 0, -1}, {-1, 0, 1}, {3.8f, 0, 3.8f}},
    }};
    float best = 0.0f;
    const Side* farSide = nullptr;
    // Finds the side farthest from the player. For that box and a player at (10, 0, 25) it is the
    // first, with its midpoint at (10, -1, 4). ShootPosition moves along with each better side, so
    // it ends up matching farSide.
    for (const Side& side : sides) {
        const float d = GetDistance(playerPos, side.point);
        if (d > best) {
            best = d;
            farSide = &side;
            ShootPosition = side.point + side.shootOffset;
        }
    }
    // Only a box of no size under the player's feet has no far side.
    if (!farSide) return Vector3::zero();

    // Takes the corner of the far side nearer to the player; a tie goes to p1, here (8, -1, 4).
    const Vector3 K = GetDistance(playerPos, farSide->p2) < GetDistance(playerPos, farSide->p1) ? farSide->p2 : farSide->p1;
    // Accepts a spot only if the ray from it to the player meets this cover first. In the example
    // (7, -1, 5) looks past the box and fails, while (9, -1, 3) lies behind it and is returned.
    for (const Vector3& offset : {farSide->probe1, farSide->probe2}) {
        const Vector3 spot = K + offset;
        const Vector3 origin = spot + Vector3{0, probeHeight, 0};
        pd::RaycastHit hit;
        if (pd::Physics::raycast(origin, (playerPos - origin).normalized(), hit, range, layers) &&
            hit.collider == candidate) {
            IsLocation = true;
            if (auto* marker = markerObject.getComponent<HideLocationScript>()) marker->IsOccupied = true;
            return spot;
        }
    }
    // Other markers are not tried in this call; IsLocation is still false and the chosen marker
    // was not reserved.
    return Vector3::zero();
}
