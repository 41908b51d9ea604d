#pragma once
// The mission's loading screen: while it is up, its bar fills with the real
// progress of the mission controller's loading wait (empty when the screen
// appears, full as the wait ends), and its tip is the one written for the
// level being played. A level without a tip of its own is one error line
// naming it, and the scene's tip text stays.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

class LoadingScreen : public pd::Component {
public:
    // A Filled image.
    pd::Ref<pd::Image> bar;
    pd::Ref<pd::Text> tip;
    // Tips by level number; entry 0 is no level.
    std::vector<std::string> tips;

    // 0 when the screen appears, 1 when the controller's wait is over.
    float progress() const;

    void onEnable() override;
    void update() override;

    static void describe(pd::TypeBuilder<LoadingScreen>& t);

private:
    float shownAt_ = 0.0f;
};
