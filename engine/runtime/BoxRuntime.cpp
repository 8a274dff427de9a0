// The run-time half of CBox, declared in model/Box.h.

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "model/Box.h"
#include "Diagnostics.h"
#include "Engine.h"
#include "runtime/GroupRegistry.h"
#include "InstanceIds.h"
#include "runtime/RecordPool.h"
#include "model/Sequence.h"
#include "model/SequenceInstance.h"
#include "runtime/Voice.h"
#include "WorkBudget.h"

namespace
{
const char* const kDefaultGroup = "_default_";
}

int64_t CBox::NewInstance(CVoice* voice, SEQUENCE_INSTANCE_DATA* parent)
{
    // A refused instance stops the voice; the caller gets id 0.
    VOICE_CONTEXT& context = voice->context;
    const int64_t records = 1 + static_cast<int64_t>(sequences.size());
    if (records > kMaxRecordsPerVoice - context.records)
    {
        context.Stop(STOP_VOICE_RECORDS);
        return 0;
    }
    if (records > kMaxRecordsPerEngine - engine->instanceRecords)
    {
        context.Stop(STOP_ENGINE_RECORDS);
        return 0;
    }
    // Below kMaxRecordsPerVoice records of at most 128 variables: no overflow.
    int64_t work = kPriceRecord * records + static_cast<int64_t>(variables.size());
    for (const auto& entry : sequences)
        work += static_cast<int64_t>(entry.second->variables.size());
    if (!context.Spend(static_cast<int32_t>(work)))
        return 0;

    const int64_t id = TakeInstanceId();
    BOX_INSTANCE_DATA& record = GetRecordPool<BOX_INSTANCE_DATA>().Insert(instances, id);
    engine->CountRecord(voice, 1);
    CountGroupInstance(1);
    try
    {
        record.voice = voice;
        record.box = this;
        record.id = id;
        record.owner = this;
        record.engine = voice->engine;
        record.BindVariables();
        SEQUENCE_INSTANCE_DATA** link = &record.firstSequenceRecord;
        for (auto& entry : sequences)
        {
            CSequence* sequence = entry.second;
            int64_t& key = record.sequenceInstances[entry.first];
            key = sequence->NewInstance(this, voice, id, parent);
            *link = &sequence->instances.find(key)->second;
            link = &(*link)->nextInBox;
        }
    }
    catch (...)
    {
        // No half-made instance stays behind (this may retire this box).
        EndInstance(id);
        throw;
    }
    return id;
}

bool CBox::Render(int64_t instanceId, int32_t depth, float* out, VOICE_CONTEXT* context)
{
    BOX_INSTANCE_DATA* record = FindInstance(instanceId);
    if (record == nullptr)
        return false;
    return record->Render(depth, out, context);
}

void CBox::EndInstance(int64_t instanceId)
{
    int64_t units = kUnlimitedWork;
    EndInstanceWithin(instanceId, &units);
}

bool CBox::EndInstanceWithin(int64_t instanceId, int64_t* units)
{
    const auto found = instances.find(instanceId);
    if (found == instances.end())
        return true;
    // Each sequence instance leaves the record's map once it has ended, so
    // that an end that ran out of units goes on where it stopped.
    std::map<int32_t, int64_t>& sequenceInstances = found->second.sequenceInstances;
    while (!sequenceInstances.empty())
    {
        const auto entry = sequenceInstances.begin();
        CSequence* sequence = FindSequence(entry->first);
        if (sequence != nullptr && !sequence->EndInstanceWithin(entry->second, units))
            return false;
        sequenceInstances.erase(entry);
    }
    if (*units <= 0)
        return false;
    *units -= kPriceRecordEnd;
    engine->CountRecord(found->second.voice, -1);
    CountGroupInstance(-1);
    GetRecordPool<BOX_INSTANCE_DATA>().Erase(instances, found);
    if (instances.empty())
        engine->SwapPendingBox(this);
    return true;
}

BOX_INSTANCE_DATA* CBox::FindInstance(int64_t instanceId)
{
    const auto found = instances.find(instanceId);
    return found == instances.end() ? nullptr : &found->second;
}

CSequence* CBox::FindSequence(int32_t sequenceId)
{
    const auto found = sequences.find(sequenceId);
    return found == sequences.end() ? nullptr : found->second;
}

void CBox::CountGroupInstance(int32_t delta)
{
    if (groupId != 0)
        engine->GetGroups()->CountInstances(groupId, this, delta);
}

int32_t CBox::CountInstances(bool groupWide)
{
    const int64_t groupCount =
        groupWide && groupId != 0 ? engine->GetGroups()->GetInstanceCount(groupId) : -1;
    return static_cast<int32_t>(groupCount >= 0 ? groupCount
                                                : static_cast<int64_t>(instances.size()));
}

int64_t CBox::EnforceMaxInstances()
{
    if (maxInstances <= 0)
        return 0;
    int64_t excess = static_cast<int64_t>(CountInstances(true)) - maxInstances + 1;
    if (excess <= 0)
        return 0;
    // Read before the kills: ending the last instance of this box can swap in
    // its redefinition and retire it.
    const bool kill = killOverLimit;

    // Killing removes instance records while the walk goes on, hence the
    // snapshot; oldest instances of the whole group first.
    std::vector<std::pair<int64_t, CVoice*>> snapshot;
    int64_t walked = 0;
    const auto take = [&snapshot, &walked](const CBox* member)
    {
        ++walked;
        for (const auto& entry : member->instances)
            snapshot.emplace_back(entry.first, entry.second.voice);
    };
    const CGroupRegistry::MEMBERS* members =
        groupId != 0 ? engine->GetGroups()->FindMembers(groupId) : nullptr;
    if (members == nullptr)
        take(this);
    else
        for (const auto& entry : *members)
            take(entry.second);
    std::sort(snapshot.begin(), snapshot.end());

    for (const auto& entry : snapshot)
    {
        if (excess <= 0)
            break;
        if (kill)
            entry.second->Kill();
        else
            entry.second->Release();
        --excess;
    }
    return walked + static_cast<int64_t>(snapshot.size());
}

void CBox::SetMaxInstances(int32_t limit, bool kill)
{
    maxInstances = limit;
    killOverLimit = kill;
    if (limit > 0 && groupId == 0)
        JoinGroup(kDefaultGroup);
}

void CBox::JoinGroup(const std::string& groupName)
{
    JoinGroupById(engine->GetGroups()->GetGroupId(groupName));
}

void CBox::JoinGroupById(int64_t newGroupId)
{
    CGroupRegistry* groups = engine->GetGroups();
    // The count takes this box's instances once more, for the new join.
    groups->CountInstances(newGroupId, this, -static_cast<int64_t>(instances.size()));
    groups->AddMember(newGroupId, this);
    groups->CountInstances(newGroupId, this, static_cast<int64_t>(instances.size()));
    groupId = newGroupId;
}

void CBox::LeaveGroup()
{
    if (groupId == 0)
        return;
    CGroupRegistry* groups = engine->GetGroups();
    groups->CountInstances(groupId, this, -static_cast<int64_t>(instances.size()));
    groups->RemoveMember(groupId, this);
    groups->CountInstances(groupId, this, static_cast<int64_t>(instances.size()));
}

void CBox::PrintInstances()
{
    if (instances.empty())
        return;
    std::printf("Box '%s'\n", name.c_str());
    for (const auto& entry : instances)
    {
        PrintIndent(1);
        std::printf("Instance %lld\n", static_cast<long long>(entry.first));
    }
}
