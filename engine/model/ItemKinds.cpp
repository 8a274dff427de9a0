/*
 * Finds the kItemKinds row of an item type; kNoItem never matches.
 */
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
