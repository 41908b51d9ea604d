#pragma once
// The first scene's controller: it hands over to the main menu at once.

#include "platform/core/component.h"

class SplashVideo : public pd::Component {
public:
    void start() override;
};
