/*
 * Checks that each named adder of CSequence appends one item of its own type. Every case gets a
 * new sequence from the same box, so items[0] is that adder's item alone; adders given a value
 * must store its 3.5, and only print and push keep a non-null expression, taken from a unique_ptr.
 * AddPopItem is checked apart, its argument becoming a variable value naming that slot.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Engine.h"
#include "model/Box.h"
#include "model/Sequence.h"

// The parser adds items through the kind rows; the named adders are the
// model's own way in. A wrapper that names the wrong type (noise5 for
// noise17e, say) would go unnoticed by every script.
TEST(SequenceAdders, EachNamedAdderMakesItsOwnItemType)
{
    SCRIPT_VALUE value;
    value.SetFloat(3.5f, UNIT_NONE);
    // AddLevelItem takes a bare float rather than a SCRIPT_VALUE, yet its item must still hold it
    // in value.floatValue.
    const struct
    {
        const char* adder;
        std::function<void(CSequence&)> add;
        int32_t type;
        bool carriesValue;
    } cases[] = {
        {"AddSquareItem", [&](CSequence& s) { s.AddSquareItem(value); }, ITEM_SQUARE, true},
        {"AddSawItem", [&](CSequence& s) { s.AddSawItem(value); }, ITEM_SAW, true},
        {"AddNoise5Item", [&](CSequence& s) { s.AddNoise5Item(value); }, ITEM_NOISE5, true},
        {"AddNoise17eItem", [&](CSequence& s) { s.AddNoise17eItem(value); }, ITEM_NOISE17E, true},
        {"AddOutItem", [&](CSequence& s) { s.AddOutItem(value); }, ITEM_OUT, true},
        {"AddFadeOutItem", [&](CSequence& s) { s.AddFadeOutItem(value); }, ITEM_FADEOUT, true},
        {"AddFadeInItem", [&](CSequence& s) { s.AddFadeInItem(value); }, ITEM_FADEIN, true},
        {"AddVolumeItem", [&](CSequence& s) { s.AddVolumeItem(value); }, ITEM_VOLUME, true},
        {"AddLevelItem", [](CSequence& s) { s.AddLevelItem(3.5f); }, ITEM_LEVEL, true},
        {"AddNoiseItem", [](CSequence& s) { s.AddNoiseItem(); }, ITEM_NOISE, false},
        {"AddOwnItem", [](CSequence& s) { s.AddOwnItem(); }, ITEM_OWN, false},
        {"AddPrintItem", [](CSequence& s) { s.AddPrintItem(std::make_unique<EXPRESSION_NODE>()); },
         ITEM_PRINT, false},
        {"AddPushItem", [](CSequence& s) { s.AddPushItem(std::make_unique<EXPRESSION_NODE>()); },
         ITEM_PUSH, false},
    };
    CEngine engine(48000);
    // One box serves all cases; each AddSequence call adds a further sequence to it.
    CBox* box = engine.CreateBox("b", false, false, nullptr);
    for (const auto& c : cases)
    {
        CSequence* sequence = box->AddSequence();
        c.add(*sequence);
        ASSERT_EQ(sequence->items.size(), 1u) << c.adder;
        const SEQUENCE_ITEM& item = sequence->items[0];
        EXPECT_EQ(item.type, c.type) << c.adder;
        if (c.carriesValue)
        {
            EXPECT_EQ(item.value.floatValue, 3.5f) << c.adder;
        }
        EXPECT_EQ(item.expression != nullptr, c.type == ITEM_PRINT || c.type == ITEM_PUSH)
            << c.adder;
    }

    CSequence* popping = box->AddSequence();
    popping->AddPopItem(2);
    ASSERT_EQ(popping->items.size(), 1u);
    EXPECT_EQ(popping->items[0].type, ITEM_POP);
    EXPECT_EQ(popping->items[0].value.kind, VALUE_VARIABLE);
    EXPECT_EQ(popping->items[0].value.slot, 2);
}
