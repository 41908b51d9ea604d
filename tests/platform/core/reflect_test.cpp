#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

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

struct SharedRecord {
    std::string id;
    float value = 1.5f;
    static void describe(TypeBuilder<SharedRecord>& t) {
        t.field("id", &SharedRecord::id).field("value", &SharedRecord::value);
    }
};

TEST(SharedRecordCodec, EachEntryIsANewRecordAndNullIsNone) {
    using C = Codec<std::vector<std::shared_ptr<SharedRecord>>>;
    std::vector<std::shared_ptr<SharedRecord>> list;
    ReadContext ctx;
    ASSERT_TRUE(C::read(list, Json::parse(R"([{"id": "a"}, null, {"id": "b", "value": 4}])"), ctx)) << ctx.expected;
    ASSERT_EQ(list.size(), 3u);
    ASSERT_TRUE(list[0] && list[2]);
    EXPECT_EQ(list[0]->id, "a");
    EXPECT_EQ(list[0]->value, 1.5f);
    EXPECT_EQ(list[1], nullptr);
    EXPECT_EQ(list[2]->value, 4.0f);

    // A holder of one of them sees edits through the list, and keeps it when the list is read again.
    std::shared_ptr<SharedRecord> held = list[2];
    list[2]->id = "edited";
    EXPECT_EQ(held->id, "edited");
    ASSERT_TRUE(C::read(list, Json::parse(R"([{"id": "c"}])"), ctx));
    EXPECT_EQ(held->id, "edited");
    EXPECT_EQ(list[0]->id, "c");

    WriteContext w;
    EXPECT_EQ(C::write(list, w), Json::parse(R"([{"id": "c", "value": 1.5}])"));
    EXPECT_EQ(Codec<std::shared_ptr<SharedRecord>>::write(nullptr, w), Json());
    EXPECT_FALSE(C::read(list, Json::parse(R"([{"id": 3}])"), ctx));
    EXPECT_EQ(list.size(), 1u) << "a failed read changes nothing";
}

}  // namespace
}  // namespace pd
