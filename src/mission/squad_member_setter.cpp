/*
 * On awake, turns the scene's follower references into plain pointers and gives the captain the
 * whole list in one call; without a captain it logs an error and stops.
 */
#include "mission/squad_member_setter.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"

void SquadMemberSetter::describe(pd::TypeBuilder<SquadMemberSetter>& t) {
    t.field("captain", &SquadMemberSetter::captain).field("squadMembers", &SquadMemberSetter::squadMembers);
}
PD_COMPONENT(SquadMemberSetter)

void SquadMemberSetter::awake() {
    pd::SquadCaptain* lead = captain.get();
    if (!lead) {
        pd::Log::error("SquadMemberSetter on '" + gameObject().path() + "': no captain to hand the squad to");
        return;
    }
    std::vector<pd::SquadSoldier*> members;
    members.reserve(squadMembers.size());
    // Order is kept and an unset reference goes in as null, so positions match squadMembers.
    for (const pd::Ref<pd::SquadSoldier>& m : squadMembers) members.push_back(m.get());
    lead->setSquadMembers(members);
}
