#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CEngine;

enum OWNER_KIND : int32_t
{
    OWNER_LOCAL = 0, // in a binding only: declared by this owner itself
    OWNER_SEQUENCE = 1,
    OWNER_BOX = 2,
    OWNER_VOICE = 3,
    OWNER_ENGINE = 4,
};

// Slots per state, and so entries per owner.
constexpr int kVariableSlots = 128;

// A slot number that names no slot. ResolveVariable answers it (in both
// `slot` and `index`) for a character that would be an owner's 129th entry:
// that declaration is refused. Everything that takes a slot number treats it
// (and any number outside 0 to 127) as a variable that reads 0 and drops
// writes: SCRIPT_VALUE::Evaluate, CNumericVariablesState::ReadSlot/WriteSlot,
// FindSlot (answers null), BindVariables (skips it).
constexpr int32_t kNoSlot = -1;

struct VARIABLE_BINDING
{
    int32_t ownerKind; // OWNER_LOCAL, or the kind of the declaring owner
    int32_t depth;     // parent steps to the declaring owner (0 when local)
    int32_t index;     // slot in the declaring owner
    int32_t slot;      // slot in this owner and its states; kNoSlot when refused
};

// Compile-time scope: everything that declares one-letter variables.
class CNumericVariablesOwner
{
public:
    explicit CNumericVariablesOwner(int32_t kind) : ownerKind(kind) {}
    virtual ~CNumericVariablesOwner() = default;

    virtual CNumericVariablesOwner* GetParentOwner() = 0;
    virtual std::string GetScopeName() = 0;

    // The binding of c here, declaring or inheriting it at its first mention.
    // `searched`, when given, gains the enclosing scopes that first mention
    // looked through.
    VARIABLE_BINDING ResolveVariable(char c, int32_t* searched = nullptr);
    // The index of c if this owner declared it itself, else -1.
    int FindOwnVariable(char c) const;
    // The slot of c, or -1 when this owner has no entry for it.
    int GetSlotIndex(char c) const;

    std::map<unsigned char, VARIABLE_BINDING> variables;
    int32_t ownerKind;
};

// One variable value: stored here (local), or reached through `target`, the
// slot of an enclosing state that stores it. A zero-filled slot is unbound.
// An unbound slot, or one whose target is not (yet) bound, reads 0 and drops
// writes, so a global declared but not yet bound is harmless.
struct VARIABLE_SLOT
{
    void BindTo(VARIABLE_SLOT& other);
    void MakeLocal();
    float Get() const
    {
        if (isLocal)
            return value;
        return (target != nullptr && target->isLocal) ? target->value : 0.0f;
    }
    void Set(float newValue)
    {
        if (isLocal)
            value = newValue;
        else if (target != nullptr && target->isLocal)
            target->value = newValue;
    }

    uint8_t bound;
    uint8_t isLocal;
    union
    {
        float value;
        VARIABLE_SLOT* target;
    };
};

// Run-time scope: slots laid out by the owner's bindings. A state holds as
// many slots as its owner has entries (at most 128): instance records, made
// on every call, then cost what their few variables need. A state whose
// owner may still declare more (the engine's, for later globals) is made with
// room for all 128, since inner states point into its slots and they must
// never move.
class CNumericVariablesState
{
public:
    // No slots until the first BindVariables sizes them by the owner.
    CNumericVariablesState();
    // Room for `capacity` slots (0: sized by the first BindVariables).
    CNumericVariablesState(CEngine* stateEngine, CNumericVariablesOwner* stateOwner,
                           int32_t capacity = kVariableSlots);
    virtual ~CNumericVariablesState() = default;
    CNumericVariablesState(const CNumericVariablesState& other);
    // Copies engine, all slots as they are (flags, values, targets) and owner.
    CNumericVariablesState& operator=(const CNumericVariablesState& other);
    void CopySlots(const CNumericVariablesState& other) { *this = other; }

    virtual CNumericVariablesState* GetStateOf(int32_t kind, int32_t depth) = 0;
    virtual std::string GetScopeName() = 0;

    // Sets up every slot the owner's bindings call for and that is unbound.
    // May throw std::bad_alloc when it sizes the slots.
    void BindVariables();
    // The slot of c through the owner's map; null when unknown or refused.
    VARIABLE_SLOT* FindSlot(char c);
    // Access by slot number; a number this state has no slot for reads 0
    // and drops writes.
    float ReadSlot(int32_t slot) const { return HasSlot(slot) ? slots[slot].Get() : 0.0f; }
    void WriteSlot(int32_t slot, float newValue)
    {
        if (HasSlot(slot))
            slots[slot].Set(newValue);
    }
    bool HasSlot(int32_t slot) const
    {
        return static_cast<uint32_t>(slot) < static_cast<uint32_t>(slotCount);
    }
    int32_t GetSlotCount() const { return slotCount; }

    CEngine* engine;
    CNumericVariablesOwner* owner;
    VARIABLE_SLOT* slots; // slotCount slots: the inline ones or a heap array

private:
    // Most scopes declare or reach a handful of variables; these need no
    // allocation of their own.
    static constexpr int32_t kInlineSlots = 4;

    void SizeSlots(int32_t count);

    int32_t slotCount = 0;
    VARIABLE_SLOT inlineSlots[kInlineSlots] = {};
    std::unique_ptr<VARIABLE_SLOT[]> heapSlots;
};

// Declares the voice variables: v (slot 0, velocity) and n (slot 1, note).
class CVoiceDescription final : public CNumericVariablesOwner
{
public:
    explicit CVoiceDescription(CEngine* ownerEngine);

    CNumericVariablesOwner* GetParentOwner() override;
    std::string GetScopeName() override;

    CEngine* engine;
};
