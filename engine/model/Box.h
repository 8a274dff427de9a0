#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/BoxInstance.h"
#include "InstanceIds.h"
#include "model/Variables.h"

class CEngine;
class CSequence;
class CVoice;
struct SEQUENCE_INSTANCE_DATA;
struct VOICE_CONTEXT;

// One compiled box: a template whose instances play. A named box is owned by
// the engine, a nested (unnamed) box by the sequence that contains it.
class CBox final : public CNumericVariablesOwner
{
public:
    CBox(CEngine* engine, const std::string& name, bool shownInPanel, CSequence* parentSequence);
    ~CBox() override;

    CBox(const CBox&) = delete;
    CBox& operator=(const CBox&) = delete;

    CNumericVariablesOwner* GetParentOwner() override;
    std::string GetScopeName() override;

    // Compile time.
    CSequence* AddSequence();
    void AddParameter(char letter);
    std::vector<std::string> GetParameterNames() const;
    // Points the calls of oldBox in every sequence of this box at newBox.
    void RebindCalls(const CBox* oldBox, CBox* newBox);

    // Run time.
    // Instance and group ids are 64-bit (see InstanceIds.h).
    int64_t NewInstance(CVoice* voice, SEQUENCE_INSTANCE_DATA* parent);
    bool Render(int64_t instanceId, int32_t depth, float* out, VOICE_CONTEXT* context);
    void EndInstance(int64_t instanceId);
    // EndInstance a record at a time while *units last (kPriceRecordEnd a
    // record); answers whether the instance has ended. Called again, it goes
    // on where it stopped.
    bool EndInstanceWithin(int64_t instanceId, int64_t* units);
    BOX_INSTANCE_DATA* FindInstance(int64_t instanceId);
    CSequence* FindSequence(int32_t sequenceId);
    int32_t CountInstances(bool groupWide);
    // Releases or kills the oldest instances of the group over its limit;
    // answers the instances it visited (none when under it).
    int64_t EnforceMaxInstances();
    void SetMaxInstances(int32_t limit, bool kill);
    void JoinGroup(const std::string& groupName);
    void JoinGroupById(int64_t groupId);
    void LeaveGroup();
    void PrintInstances();

private:
    // Keep the group's live instances as an instance of this box starts (or
    // the box joins or leaves) and as one ends.
    void TrackGroupInstance(int64_t instanceId, CVoice* voice);
    void ForgetGroupInstance(int64_t instanceId);

public:
    CEngine* engine;
    CSequence* parentSequence;
    std::string name;
    std::map<int32_t, CSequence*> sequences; // owned; key order is definition order
    std::map<int64_t, BOX_INSTANCE_DATA> instances;
    std::vector<char> parameters;
    bool shownInPanel;
    int32_t maxInstances = -1;
    bool killOverLimit = false;
    int64_t groupId = 0;
    // Never given out twice, unlike the box's address (the release owner is
    // compared by it).
    const int64_t serial = TakeBoxSerial();
    // Set when a redefinition took this box's place while calls of it were
    // still to be relinked: a call that starts meanwhile starts the
    // successor.
    CBox* successor = nullptr;
};
