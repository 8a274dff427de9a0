/*
 * Resolves one-letter variables at compile time and lays them out as slots at run time.
 * ResolveVariable gives each new character the next slot in its owner's map, and records whether
 * the owner declares it or an enclosing owner found through GetParentOwner does. A state sizes its
 * slots from that map. BindVariables then makes declared slots hold values, and points inherited
 * ones at the matching slot of the state that GetStateOf returns.
 */
#include "model/Variables.h"

#include <algorithm>

#include "Engine.h"

VARIABLE_BINDING CNumericVariablesOwner::ResolveVariable(char c, int32_t* searched)
{
    const unsigned char key = static_cast<unsigned char>(c);
    const auto known = variables.find(key);
    if (known != variables.end())
        return known->second;

    // Slots follow the order of first mention: after v and n, the next new character gets slot 2.
    const int32_t slot = static_cast<int32_t>(variables.size());
    // A 129th entry would have no slot in any state: refuse it, and keep
    // refusing, since it is never entered in the map.
    if (slot >= kVariableSlots)
        return VARIABLE_BINDING{OWNER_LOCAL, 0, kNoSlot, kNoSlot};

    // Local until an enclosing owner is found to declare c; a local binding's index and slot are
    // the same number.
    VARIABLE_BINDING binding{OWNER_LOCAL, 0, slot, slot};
    int32_t depth = 0;
    for (CNumericVariablesOwner* scope = GetParentOwner(); scope != nullptr;
         scope = scope->GetParentOwner())
    {
        ++depth;
        // FindOwnVariable answers -1 for characters a scope only inherited, so the walk goes on to
        // the owner that declared them. depth counts the steps taken: found in the grandparent
        // gives depth 2.
        const int index = scope->FindOwnVariable(c);
        if (index != -1)
        {
            binding = VARIABLE_BINDING{scope->ownerKind, depth, index, slot};
            break;
        }
    }
    // When no scope declares c, every enclosing scope was looked through and counted.
    if (searched != nullptr)
        *searched += depth;
    // Stored even when local, so later mentions return from the lookup at the top without
    // searching again.
    variables.emplace(key, binding);
    return binding;
}

int CNumericVariablesOwner::FindOwnVariable(char c) const
{
    const auto known = variables.find(static_cast<unsigned char>(c));
    if (known == variables.end() || known->second.ownerKind != OWNER_LOCAL)
        return -1;
    return known->second.index;
}

int CNumericVariablesOwner::GetSlotIndex(char c) const
{
    const auto known = variables.find(static_cast<unsigned char>(c));
    return known == variables.end() ? -1 : known->second.slot;
}

void VARIABLE_SLOT::BindTo(VARIABLE_SLOT& other)
{
    // A slot is bound once. Later calls keep its first target or its value.
    if (bound)
        return;
    bound = 1;
    isLocal = 0;
    target = &other;
}

void VARIABLE_SLOT::MakeLocal()
{
    if (bound)
        return;
    bound = 1;
    isLocal = 1;
    value = 0.0f;
}

CNumericVariablesState::CNumericVariablesState()
    : engine(nullptr), owner(nullptr), slots(inlineSlots)
{
}

CNumericVariablesState::CNumericVariablesState(CEngine* stateEngine,
                                               CNumericVariablesOwner* stateOwner, int32_t capacity)
    : engine(stateEngine), owner(stateOwner), slots(inlineSlots)
{
    SizeSlots(capacity);
}

CNumericVariablesState::CNumericVariablesState(const CNumericVariablesState& other)
    : engine(other.engine), owner(other.owner), slots(inlineSlots)
{
    SizeSlots(other.slotCount);
    std::copy(other.slots, other.slots + slotCount, slots);
}

CNumericVariablesState& CNumericVariablesState::operator=(const CNumericVariablesState& other)
{
    if (this == &other)
        return *this;
    engine = other.engine;
    owner = other.owner;
    // The heap array is dropped first, so a copy of four slots or fewer reuses the inline ones.
    heapSlots.reset();
    slots = inlineSlots;
    slotCount = 0;
    SizeSlots(other.slotCount);
    std::copy(other.slots, other.slots + slotCount, slots);
    return *this;
}

void CNumericVariablesState::SizeSlots(int32_t count)
{
    // Clamped to 0 to 128. Only counts above four get a fresh zero-filled heap array.
    count = std::min(std::max(count, 0), kVariableSlots);
    if (count > kInlineSlots)
    {
        heapSlots.reset(new VARIABLE_SLOT[static_cast<size_t>(count)]());
        slots = heapSlots.get();
    }
    slotCount = count;
}

void CNumericVariablesState::BindVariables()
{
    if (owner == nullptr)
        return;
    // A state made with capacity 0 is sized here, once, by the entries its owner has at that
    // moment.
    if (slotCount == 0)
        SizeSlots(static_cast<int32_t>(owner->variables.size()));
    for (const auto& entry : owner->variables)
    {
        const VARIABLE_BINDING& binding = entry.second;
        if (!HasSlot(binding.slot))
            continue;
        VARIABLE_SLOT& slot = slots[binding.slot];
        if (slot.bound)
            continue;
        if (binding.ownerKind == OWNER_LOCAL)
        {
            slot.MakeLocal();
            continue;
        }
        // With no such state, or an index outside its slots, the slot stays unbound and reads 0.
        CNumericVariablesState* outer = GetStateOf(binding.ownerKind, binding.depth);
        if (outer != nullptr && outer->HasSlot(binding.index))
            slot.BindTo(outer->slots[binding.index]);
    }
}

VARIABLE_SLOT* CNumericVariablesState::FindSlot(char c)
{
    if (owner == nullptr)
        return nullptr;
    const int slot = owner->GetSlotIndex(c);
    return HasSlot(slot) ? &slots[slot] : nullptr;
}

CVoiceDescription::CVoiceDescription(CEngine* ownerEngine)
    : CNumericVariablesOwner(OWNER_VOICE), engine(ownerEngine)
{
    // Declared first and in this order, so v takes slot 0 and n slot 1.
    ResolveVariable('v');
    ResolveVariable('n');
}

CNumericVariablesOwner* CVoiceDescription::GetParentOwner()
{
    return engine;
}

std::string CVoiceDescription::GetScopeName()
{
    return "voice_owner";
}
