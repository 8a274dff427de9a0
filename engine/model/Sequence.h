#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/ScriptValue.h"
#include "model/SequenceInstance.h"
#include "model/SequenceItem.h"
#include "model/Variables.h"

class CBox;
class CEngine;
class CVoice;
struct VOICE_CONTEXT;

// One compiled sequence: the items one brace-delimited body of a box runs,
// with its duration, start condition and loop and release points. Owned by
// its box; owns its items, its nested boxes and its instances.
class CSequence final : public CNumericVariablesOwner
{
public:
    CSequence(int id, CBox* box, CEngine* engine);
    ~CSequence() override;

    CSequence(const CSequence&) = delete;
    CSequence& operator=(const CSequence&) = delete;

    CNumericVariablesOwner* GetParentOwner() override;
    std::string GetScopeName() override;

    // Compile time. Every item but the end item goes through AddItem, which
    // places pending loop and release marks on it.
    void AddItem(SEQUENCE_ITEM item);
    void MarkLoop();
    void MarkRelease();
    void AddEndItem();

    // The shared adders of the item kinds (ItemKinds.h): an item of `type`
    // with a copy of the value, with the expression tree, or with the slot.
    void AddValueItem(int32_t type, const SCRIPT_VALUE& value);
    void AddExpressionItem(int32_t type, std::unique_ptr<EXPRESSION_NODE> expression);
    void AddSlotItem(int32_t type, int slot);

    void AddLevelItem(float level);
    void AddNoiseItem();
    void AddSawItem(const SCRIPT_VALUE& value);
    void AddSquareItem(const SCRIPT_VALUE& value);
    void AddNoise5Item(const SCRIPT_VALUE& value);
    void AddNoise17eItem(const SCRIPT_VALUE& value);
    void AddOutItem(const SCRIPT_VALUE& value);
    void AddFadeOutItem(const SCRIPT_VALUE& value);
    void AddFadeInItem(const SCRIPT_VALUE& value);
    void AddVolumeItem(const SCRIPT_VALUE& value);
    SEQUENCE_ITEM* AddCallItem(const std::string& boxName); // null when no live box has that name
    SEQUENCE_ITEM* AddCallItem(CBox* called);               // a box already looked up
    int AddNestedBoxItem(CBox* nestedBox);                  // returns the key in nestedBoxes
    SEQUENCE_ITEM* AddSpawnItem();
    void AddAssignItem(int slot, std::unique_ptr<EXPRESSION_NODE> expression);
    void AddPrintItem(std::unique_ptr<EXPRESSION_NODE> expression);
    void AddPushItem(std::unique_ptr<EXPRESSION_NODE> expression);
    void AddPopItem(int slot);
    void AddOwnItem();

    // Points every call item of oldBox at newBox when a redefinition
    // replaces it; the items stay where they are.
    void RebindCalls(const CBox* oldBox, CBox* newBox);

    // Run time (the interpreter).
    // Instance keys are 64-bit (see InstanceIds.h).
    int64_t NewInstance(CBox* ownerBox, CVoice* voice, int64_t boxInstanceId,
                        SEQUENCE_INSTANCE_DATA* parent);
    bool Render(int64_t key, int32_t depth, float* out, VOICE_CONTEXT* context);
    void EndInstance(int64_t key);
    // As CBox::EndInstanceWithin.
    bool EndInstanceWithin(int64_t key, int64_t* units);

    CEngine* engine;
    CBox* box;
    int32_t id;
    std::vector<SEQUENCE_ITEM> items;
    SEQUENCE_ITEM* loopItem = nullptr;
    SEQUENCE_ITEM* releaseItem = nullptr;
    int32_t loopIndex = 0;
    int32_t releaseIndex = -1;
    std::map<int32_t, CBox*> nestedBoxes; // owned
    SCRIPT_VALUE duration;                // VALUE_INTEGER -1: no limit
    SCRIPT_VALUE condition;               // VALUE_FLOAT 1.0: always
    bool hasLoop = false;
    bool isWhile = false;
    // loopIndex when the end always loops (a loop without while), else -1:
    // set with the end item, for the interpreter's quick path.
    int32_t quickLoopIndex = -1;
    bool loopPending = false;
    bool releasePending = false;
    std::map<int64_t, SEQUENCE_INSTANCE_DATA> instances;
};
