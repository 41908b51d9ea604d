#pragma once
// What the analytics service has written to a data folder, by event name.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/reflect.h"
#include "platform/services/analytics.h"

namespace pd::test {

inline std::vector<std::string> analyticsEvents(const std::filesystem::path& dataDir) {
    Analytics::flush();
    std::vector<std::string> names;
    std::ifstream in(dataDir / "analytics.jsonl");
    std::string line;
    while (std::getline(in, line)) names.push_back(Json::parse(line).at("name").get<std::string>());
    return names;
}

inline int analyticsCount(const std::filesystem::path& dataDir, const std::string& name) {
    int n = 0;
    for (const std::string& e : analyticsEvents(dataDir)) n += e == name;
    return n;
}

}  // namespace pd::test
