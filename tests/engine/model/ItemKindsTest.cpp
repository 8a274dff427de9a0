#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <string_view>

#include "model/ItemKinds.h"

// The sample test reads one bit of a 64-bit mask: types past the mask, or
// below 0, must not wrap around onto a sample type's bit.
TEST(ItemKinds, SampleItemsAreTheOscillatorsLevelsAndOut)
{
    const struct
    {
        int32_t type;
        bool sample;
    } cases[] = {
        {ITEM_LEVEL, true},
        {ITEM_NOISE, true},
        {ITEM_SAW, true},
        {ITEM_SQUARE, true},
        {ITEM_NOISE5, true},
        {ITEM_NOISE17E, true},
        {ITEM_OUT, true},
        {ITEM_CALL, false},
        {ITEM_SPAWN, false},
        {ITEM_FADEOUT, false},
        {ITEM_VOLUME, false},
        {ITEM_ASSIGN, false},
        {ITEM_POP, false},
        {ITEM_END, false},
        {0, false},
        {7, false},
        {64, false},
        {64 + ITEM_LEVEL, false},
        {64 + ITEM_OUT, false},
        {128 + ITEM_SAW, false},
        {-64 + ITEM_SQUARE, false},
        {-1, false},
        {INT32_MIN, false},
        {INT32_MIN + ITEM_OUT, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSampleItem(c.type), c.sample) << "type " << c.type;
}

// A row copied for a new kind and left half edited would make the parser, the
// keywords or the dump find the old row first.
TEST(ItemKinds, EachTypeAndEachNameHasOneRow)
{
    std::set<int32_t> types;
    std::set<std::string_view> names;
    for (const ITEM_KIND& kind : kItemKinds)
    {
        EXPECT_TRUE(names.insert(kind.name).second) << kind.name;
        if (kind.type == kNoItem)
            continue;
        EXPECT_TRUE(types.insert(kind.type).second) << kind.name;
        EXPECT_EQ(FindItemKind(kind.type), &kind) << kind.name;
    }
    EXPECT_EQ(FindItemKind(kNoItem), nullptr);
    EXPECT_EQ(FindItemKind(7), nullptr);
}
