#pragma once
// A squad soldier that leads. Its members walk in a wedge behind it while
// nobody has seen the player; once the captain or any member sees the
// player, the whole squad engages, and whatever one of them sees the others
// learn. Members that die leave the formation and the rest close up. When
// the captain dies the members hold where they are and fight on alone.

#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/tactical/squad_soldier.h"

namespace pd {

class SquadCaptain : public SquadSoldier {
public:
    // Metres between neighbouring slots of the wedge.
    float formationSpacing = 2.5f;

    const std::vector<Ref<SquadSoldier>>& squadMembers() const { return members_; }
    // Mission triggers hand over the squad this way. Repeats, the captain
    // itself, missing and dead soldiers are left out.
    void setSquadMembers(const std::vector<SquadSoldier*>& members);
    void addSquadMember(SquadSoldier* member);
    // For scene events: the soldier on `member`; an object without one is an error line.
    void addSquadMemberObject(GameObject* member);

    // Where member `index` of the formation stands: rows of two behind the
    // captain, each row wider, turned with the way the captain last walked
    // (or faced, before he first walked).
    Vector3 formationSlot(int index) const;
    Vector3 formationHeading() const { return heading_; }

    void start() override;
    void update() override;

    static void describe(TypeBuilder<SquadCaptain>& t);

private:
    void dropFallen();
    void shareSightings();

    void updateHeading();

    std::vector<Ref<SquadSoldier>> members_;
    Vector3 heading_ = Vector3::forward();
};

}  // namespace pd
