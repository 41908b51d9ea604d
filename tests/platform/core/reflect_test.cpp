#include <gtest/gtest.h>

#include <typeinfo>

#include "platform/core/log.h"
#include "platform/core/reflect.h"

namespace pd {
namespace {

class TwinA : public Component {};
class TwinB : public Component {};

// Two types under one name (say, two Buttons in different namespaces) must
// not leave the first one's lookups pointing at a freed entry.
const TypeInfo& firstTwin() {
    static const TypeInfo& t = TypeRegistry::add(makeComponentType<TwinA>("CoreTestTwin"));
    return t;
}

TEST(TypeRegistry, SecondTypeUnderATakenNameIsRefusedWithAnErrorLine) {
    const TypeInfo& first = firstTwin();
    LogCapture log;
    const TypeInfo& second = TypeRegistry::add(makeComponentType<TwinB>("CoreTestTwin"));
    EXPECT_EQ(&second, &first);
    EXPECT_EQ(TypeRegistry::byName("CoreTestTwin"), &first);
    const TypeInfo* a = TypeRegistry::byCppName(typeid(TwinA).name());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "CoreTestTwin");
    EXPECT_EQ(TypeRegistry::byCppName(typeid(TwinB).name()), nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
}

}  // namespace
}  // namespace pd
