#pragma once
// Lets objects inside a level template reach the mission controller: a
// template's references stay inside the template, so its events bind to a
// relay on one of its own objects, which passes the call on to gsh. Without
// a mission the call is one error line.

#include "platform/core/component.h"
#include "platform/core/reflect.h"

class MissionRelay : public pd::Component {
public:
    void CompanionDied();
    void level_complete_dailoug();
    void level_fail_dailoug();
    void pause_game_play();

    static void describe(pd::TypeBuilder<MissionRelay>& t);
};
