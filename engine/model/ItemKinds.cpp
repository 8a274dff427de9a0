#include "model/ItemKinds.h"

#include <iterator>
#include <utility>

namespace
{
constexpr bool IsCommandWord(const ITEM_KIND& kind)
{
    return (kind.flags & KIND_COMMAND_WORD) != 0;
}

// Unrolled over the rows, so that the rows without a command word drop out at
// compile time and each word is compared with a name of known length: the
// lexer asks for every identifier it reads.
template <size_t... ROW>
const ITEM_KIND* FindCommandWordInRows(std::string_view word, std::index_sequence<ROW...>)
{
    const ITEM_KIND* found = nullptr;
    // Stops at the first row that matches.
    static_cast<void>(((IsCommandWord(kItemKinds[ROW]) && word == kItemKinds[ROW].name &&
                        (found = &kItemKinds[ROW]) != nullptr) ||
                       ...));
    return found;
}
} // namespace

const ITEM_KIND* FindItemKind(int32_t type)
{
    for (const ITEM_KIND& kind : kItemKinds)
    {
        if (kind.type == type && type != kNoItem)
            return &kind;
    }
    return nullptr;
}

const ITEM_KIND* FindCommandWord(std::string_view word)
{
    return FindCommandWordInRows(word, std::make_index_sequence<std::size(kItemKinds)>());
}
