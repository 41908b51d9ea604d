#pragma once
// Game-design events ("level_start", "shop:buy:grenade" with a value), one
// JSON object a line in analytics.jsonl in the data directory:
//
//   {"name":"level_start","time":12.5,"session":"9f2c..."}
//   {"name":"cash_earned","time":80.033,"session":"9f2c...","value":250}
//
// time is real seconds since start-up; session is random and the same for
// the whole run. Events wait in memory and are written at the end of the
// frame, so recording one never touches the disk. Main thread only.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace pd {

class Analytics {
public:
    // Writes to dataDir/analytics.jsonl from now on (appending; the folder is
    // made if need be). False, with an error line, when the file can't be
    // opened. Events recorded before the first open wait for it.
    static bool open(const std::filesystem::path& dataDir);
    // Writes what is waiting and stops writing.
    static void close();
    static bool isOpen();

    // Any string is a valid name; bytes that are not UTF-8 become U+FFFD.
    static void designEvent(std::string_view name);
    // A value that is not a finite number is an error line and the event is dropped.
    static void designEvent(std::string_view name, float value);

    // Writes the waiting events now; the end of every frame does this.
    static void flush();
    static const std::string& sessionId();

    // Events beyond this many waiting (nothing open yet) are dropped, with one error line.
    static constexpr std::size_t maxWaiting = 1000;
};

}  // namespace pd
