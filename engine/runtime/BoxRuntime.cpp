// The run-time half of CBox, declared in model/Box.h.

#include <cstdio>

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
    try
    {
        record.voice = voice;
        record.box = this;
        record.id = id;
        record.owner = this;
        record.engine = voice->engine;
        TrackGroupInstance(id, voice);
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
    ForgetGroupInstance(found->first);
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

void CBox::TrackGroupInstance(int64_t instanceId, CVoice* voice)
{
    if (groupId != 0)
        engine->GetGroups()->TrackInstance(groupId, this, instanceId, voice);
}

void CBox::ForgetGroupInstance(int64_t instanceId)
{
    if (groupId != 0)
        engine->GetGroups()->ForgetInstance(groupId, instanceId);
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
    const int64_t excess = static_cast<int64_t>(CountInstances(true)) - maxInstances + 1;
    if (excess <= 0)
        return 0;
    // Read before the kills: ending the last instance of this box can swap in
    // its redefinition and retire it.
    const bool kill = killOverLimit;

    // Every box with a limit is in a group (SetMaxInstances).
    const CGroupRegistry::LIVE* live =
        groupId != 0 ? engine->GetGroups()->FindLive(groupId) : nullptr;
    if (live == nullptr)
        return 0;

    // The oldest instances of the whole group, whichever member they belong
    // to, give way: only as many as the excess are visited, however many
    // members the group has. The last of them is found first: a kill ends
    // the victim's later instances too, which still count toward the excess
    // and are then passed over.
    int64_t visited = 0;
    int64_t counted = 0;
    int64_t last = 0;
    for (auto entry = live->begin(); entry != live->end() && counted < excess; ++entry)
    {
        ++visited;
        counted += entry->second.copies;
        last = entry->first;
    }
    for (auto entry = live->begin(); entry != live->end() && entry->first <= last;)
    {
        const int64_t id = entry->first;
        if (kill)
        {
            entry->second.voice->Kill();
            entry = live->upper_bound(id);
        }
        else
        {
            entry->second.voice->Release();
            ++entry;
        }
    }
    return visited;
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
    engine->GetGroups()->AddMember(newGroupId, this);
    groupId = newGroupId;
    // The group counts this box's instances once more, for the new join.
    for (const auto& entry : instances)
        TrackGroupInstance(entry.first, entry.second.voice);
}

void CBox::LeaveGroup()
{
    if (groupId == 0)
        return;
    engine->GetGroups()->RemoveMember(groupId, this);
    for (const auto& entry : instances)
        TrackGroupInstance(entry.first, entry.second.voice);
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
