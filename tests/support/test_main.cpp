#include <gtest/gtest.h>

#include "platform/core/log.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Tests capture the lines they care about; echoing every line would bury failures.
    pd::Log::setEcho(std::getenv("PD_TEST_ECHO") != nullptr);
    return RUN_ALL_TESTS();
}
