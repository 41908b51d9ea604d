#pragma once
// Static operations of the phone's native classes, reached by the class's
// fully qualified name, as the game calls them on a phone. On the desktop the
// game's utility class (AdSettings::nativeUtilityClass, e.g.
// "com.paradrop.game.NativeUtils") is played by in-game screens:
//
//   showExitDialog()       "ExitDialog" with "Do you want to quit?", buttons
//                          "ExitDialog/Yes" (quits the World) and "ExitDialog/No" (closes)
//   showToast(message)     "Toast" with the message in "Toast/Text", gone after toastSeconds
//
// An unknown class, operation or argument count is an error line and
// nothing else. Each call that runs leaves one log line.

#include <concepts>
#include <string>
#include <string_view>
#include <vector>

namespace pd {

class NativeBridge {
public:
    static bool callStatic(std::string_view className, std::string_view method, const std::vector<std::string>& args);
    template <class... Args>
    requires(std::convertible_to<const Args&, std::string_view>&&...) static bool callStatic(std::string_view className,
                                                                                             std::string_view method,
                                                                                             const Args&... args) {
        return callStatic(className, method, std::vector<std::string>{std::string(std::string_view(args))...});
    }

    static constexpr float toastSeconds = 2.0f;  // real time
};

}  // namespace pd
