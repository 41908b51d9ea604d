#pragma once
// Hands a tactical squad its followers when the squad is created, so the
// level says in one place who walks behind which captain.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/tactical/squad_captain.h"
#include "platform/tactical/squad_soldier.h"

class SquadMemberSetter : public pd::Component {
public:
    pd::Ref<pd::SquadCaptain> captain;
    std::vector<pd::Ref<pd::SquadSoldier>> squadMembers;

    void awake() override;

    static void describe(pd::TypeBuilder<SquadMemberSetter>& t);
};
