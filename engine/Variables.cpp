/*
 * Resolves single-letter variables to slots and binds each running state's slots to them. An
 * owner's map gives each new letter the next slot. It also records whether the letter is the
 * owner's own or belongs to the nearest enclosing owner that holds it as its own, and at what
 * depth. A state walks that map in BindVariables: it makes its own slots local, or points them at
 * the matching slot of the outer state that GetStateOf returns. A voice description resolves 'v'
 * and 'n' as soon as it is built.
 */
#include "Variables.h"

#include "Engine.h"

VARIABLE_BINDING CNumericVariablesOwner::ResolveVariable(char c)
{
    const unsigned char key = static_cast<unsigned char>(c);
    const auto known = variables.find(key);
    if (known != variables.end())
        return known->second;

    // The slot is the map's size, so letters take slots 0, 1, 2 in the order they are first
    // resolved. A letter bound to an outer owner also takes a slot here.
    const int32_t slot = static_cast<int32_t>(variables.size());
    // A 129th entry would have no slot in any state: refuse it, and keep
    // refusing, since it is never entered in the map.
    if (slot >= kVariableSlots)
        return VARIABLE_BINDING{OWNER_LOCAL, 0, kNoSlot, kNoSlot};

    VARIABLE_BINDING binding{OWNER_LOCAL, 0, slot, slot};
    int32_t depth = 0;
    // Depth counts the levels up, so the first parent is depth 1. Only a letter that a parent
    // holds as its own matches there. A letter the parent itself took from further out is skipped,
    // and the search goes on upward. Parents' maps are only read, never added to.
    for (CNumericVariablesOwner* scope = GetParentOwner(); scope != nullptr;
         scope = scope->GetParentOwner())
    {
        ++depth;
        const int index = scope->FindOwnVariable(c);
        if (index != -1)
        {
            // The binding names the outer owner's own index, while slot stays this owner's slot. A
            // letter found nowhere stays local with index equal to slot.
            binding = VARIABLE_BINDING{scope->ownerKind, depth, index, slot};
            break;
        }
    }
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
    // The first binding wins: once a slot is bound, this and MakeLocal leave it as it is.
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
    // A local slot starts at 0.
    value = 0.0f;
}

CNumericVariablesState::CNumericVariablesState() : engine(nullptr), slots{}, owner(nullptr) {}

CNumericVariablesState::CNumericVariablesState(CEngine* stateEngine,
                                               CNumericVariablesOwner* stateOwner)
    : engine(stateEngine), slots{}, owner(stateOwner)
{
}

void CNumericVariablesState::BindVariables()
{
    if (owner == nullptr)
        return;
    for (const auto& entry : owner->variables)
    {
        const VARIABLE_BINDING& binding = entry.second;
        // Slots outside the array are skipped.
        if (binding.slot < 0 || binding.slot >= kVariableSlots)
            continue;
        VARIABLE_SLOT& slot = slots[binding.slot];
        if (slot.bound)
            continue;
        if (binding.ownerKind == OWNER_LOCAL)
        {
            slot.MakeLocal();
            continue;
        }
        CNumericVariablesState* outer = GetStateOf(binding.ownerKind, binding.depth);
        // If there is no outer state at that depth, or the index is out of range, the slot stays
        // unbound.
        if (outer != nullptr && binding.index >= 0 && binding.index < kVariableSlots)
            slot.BindTo(outer->slots[binding.index]);
    }
}

VARIABLE_SLOT* CNumericVariablesState::FindSlot(char c)
{
    if (owner == nullptr)
        return nullptr;
    const int slot = owner->GetSlotIndex(c);
    if (slot < 0 || slot >= kVariableSlots)
        return nullptr;
    return &slots[slot];
}

CVoiceDescription::CVoiceDescription(CEngine* ownerEngine)
    : CNumericVariablesOwner(OWNER_VOICE), engine(ownerEngine)
{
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
