#include "model/ItemKinds.h"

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
    for (const ITEM_KIND& kind : kItemKinds)
    {
        if ((kind.flags & KIND_COMMAND_WORD) != 0 && word == kind.name)
            return &kind;
    }
    return nullptr;
}
