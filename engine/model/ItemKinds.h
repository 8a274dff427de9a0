#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>

// Item type numbers. 7 and 8 are never produced; the interpreter reports any
// type it does not know.
enum SEQUENCE_ITEM_TYPE : int32_t
{
    ITEM_LEVEL = 1,
    ITEM_NOISE = 2,
    ITEM_SAW = 3,
    ITEM_SQUARE = 4,
    ITEM_NOISE5 = 5,
    ITEM_NOISE17E = 6,
    ITEM_OUT = 9,
    ITEM_CALL = 10,
    ITEM_SPAWN = 11,
    ITEM_FADEOUT = 12,
    ITEM_FADEIN = 13,
    ITEM_VOLUME = 14,
    ITEM_ASSIGN = 15,
    ITEM_PRINT = 16,
    ITEM_PUSH = 17,
    ITEM_POP = 18,
    ITEM_OWN = 19,
    ITEM_END = 99,
};

enum ITEM_KIND_FLAG : uint32_t
{
    KIND_COMMAND_WORD = 1u << 0, // the name is a sequence command word
    KIND_SAMPLE = 1u << 1,       // makes a sample by itself; as a command word it colours as output
    KIND_SINGLE = 1u << 2,       // refuses a second parameter
};

// What follows the command word, and how a sequence dump shows the item.
enum ITEM_OPERAND : int32_t
{
    OPERAND_NONE,         // nothing
    OPERAND_VALUE,        // one parenthesised parameter
    OPERAND_EXPRESSION,   // a parenthesised expression
    OPERAND_VARIABLE,     // one parenthesised variable, kept as its slot
    OPERAND_SPAWN_TARGET, // nothing read; the item holds the text of what it starts
};

// The type of a command word that makes no item.
constexpr int32_t kNoItem = 0;

struct ITEM_KIND
{
    // A view, so that a word is compared by its length first: the lexer asks
    // for every identifier it reads.
    std::string_view name;
    int32_t type;
    uint32_t flags;
    ITEM_OPERAND operand;
};

// One row per item kind. The sample kinds come first, in the order the
// interpreter tests them: the most used first, as the first few are tested
// inline on the per-sample path.
inline constexpr ITEM_KIND kItemKinds[] = {
    {"sqr", ITEM_SQUARE, KIND_COMMAND_WORD | KIND_SAMPLE, OPERAND_VALUE},
    {"saw", ITEM_SAW, KIND_COMMAND_WORD | KIND_SAMPLE, OPERAND_VALUE},
    {"level", ITEM_LEVEL, KIND_SAMPLE, OPERAND_VALUE}, // a blockquote digit
    {"out", ITEM_OUT, KIND_COMMAND_WORD | KIND_SAMPLE, OPERAND_VALUE},
    {"noise", ITEM_NOISE, KIND_SAMPLE, OPERAND_NONE}, // '?'
    {"noise5", ITEM_NOISE5, KIND_COMMAND_WORD | KIND_SAMPLE, OPERAND_VALUE},
    {"noise17e", ITEM_NOISE17E, KIND_COMMAND_WORD | KIND_SAMPLE, OPERAND_VALUE},
    {"fadeout", ITEM_FADEOUT, KIND_COMMAND_WORD | KIND_SINGLE, OPERAND_VALUE},
    {"fadein", ITEM_FADEIN, KIND_COMMAND_WORD, OPERAND_VALUE},
    {"vol", ITEM_VOLUME, KIND_COMMAND_WORD, OPERAND_VALUE},
    {"print", ITEM_PRINT, KIND_COMMAND_WORD, OPERAND_EXPRESSION},
    {"push", ITEM_PUSH, KIND_COMMAND_WORD, OPERAND_EXPRESSION},
    {"pop", ITEM_POP, KIND_COMMAND_WORD, OPERAND_VARIABLE},
    {"own", ITEM_OWN, KIND_COMMAND_WORD, OPERAND_NONE},
    {"spawn", ITEM_SPAWN, KIND_COMMAND_WORD, OPERAND_SPAWN_TARGET},
    // A command word without an action: the parser warns and reads on.
    {"let", kNoItem, KIND_COMMAND_WORD, OPERAND_NONE},
    // Box calls and assignments begin with no command word; the parser and the
    // dump give them their own form.
    {"call", ITEM_CALL, 0, OPERAND_NONE},
    {"assign", ITEM_ASSIGN, 0, OPERAND_NONE},
    {"end", ITEM_END, 0, OPERAND_NONE},
};

// The row of an item type, or null for a type that has none.
const ITEM_KIND* FindItemKind(int32_t type);

// Unrolled over the rows, so that the rows without a command word drop out at
// compile time and each word is compared with a name of known length: the
// lexer asks for every identifier it reads.
template <size_t... ROW>
inline const ITEM_KIND* FindCommandWordInRows(std::string_view word, std::index_sequence<ROW...>)
{
    const ITEM_KIND* found = nullptr;
    // Stops at the first row that matches.
    static_cast<void>((((kItemKinds[ROW].flags & KIND_COMMAND_WORD) != 0 &&
                        word == kItemKinds[ROW].name && (found = &kItemKinds[ROW]) != nullptr) ||
                       ...));
    return found;
}

// The row of a sequence command word (whole word, case-sensitive), or null.
inline const ITEM_KIND* FindCommandWord(std::string_view word)
{
    return FindCommandWordInRows(word, std::make_index_sequence<std::size(kItemKinds)>());
}

constexpr size_t CountItemKinds(uint32_t flag)
{
    size_t count = 0;
    for (const ITEM_KIND& kind : kItemKinds)
        count += (kind.flags & flag) != 0 ? 1 : 0;
    return count;
}

constexpr std::array<int32_t, CountItemKinds(KIND_SAMPLE)> ListSampleItemTypes()
{
    std::array<int32_t, CountItemKinds(KIND_SAMPLE)> types{};
    size_t count = 0;
    for (const ITEM_KIND& kind : kItemKinds)
    {
        if ((kind.flags & KIND_SAMPLE) != 0)
            types[count++] = kind.type;
    }
    return types;
}

// The types of the items that make a sample by themselves, in row order
// (calls make theirs through the box they call).
inline constexpr auto kSampleItemTypes = ListSampleItemTypes();

// The sample types as one bit each, so the test per item is a single shift:
// every sample type must be below 64.
constexpr uint64_t MaskSampleItemTypes()
{
    uint64_t mask = 0;
    for (const int32_t type : kSampleItemTypes)
        mask |= uint64_t{1} << type;
    return mask;
}

constexpr bool SampleItemTypesFitTheMask()
{
    for (const int32_t type : kSampleItemTypes)
    {
        if (type < 0 || type >= 64)
            return false;
    }
    return true;
}
static_assert(SampleItemTypesFitTheMask(), "a sample item type must be below 64");

inline constexpr uint64_t kSampleItemMask = MaskSampleItemTypes();

inline bool IsSampleItem(int32_t type)
{
    const auto bit = static_cast<uint32_t>(type);
    return bit < 64 && ((kSampleItemMask >> bit) & 1u) != 0;
}
