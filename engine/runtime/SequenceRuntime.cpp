// The run-time half of CSequence, declared in model/Sequence.h.

#include "model/Box.h"
#include "Engine.h"
#include "InstanceIds.h"
#include "runtime/RecordPool.h"
#include "model/Sequence.h"
#include "model/SequenceInstance.h"
#include "runtime/Voice.h"
#include "WorkBudget.h"

int64_t CSequence::NewInstance(CBox* ownerBox, CVoice* voice, int64_t boxInstanceId,
                               SEQUENCE_INSTANCE_DATA* parent)
{
    const int64_t key = TakeInstanceId();
    // If the pool's insert throws std::bad_alloc, nothing has been added or counted.
    SEQUENCE_INSTANCE_DATA& record = GetRecordPool<SEQUENCE_INSTANCE_DATA>().Insert(instances, key);
    // This is counted before anything can fail, because the EndInstance in the catch below takes
    // the count back down.
    engine->CountRecord(voice, 1);
    record.engine = voice->engine;
    record.owner = this;
    record.sequence = this;
    record.box = ownerBox;
    record.voice = voice;
    record.boxInstanceId = boxInstanceId;
    // Seeds the 5-bit noise register from the value that RenderNoise5 last stepped to.
    record.oscillator.lfsr = GetLastNoise5Value();
    record.parent = parent;
    try
    {
        record.BindVariables();
    }
    catch (...)
    {
        // Removes the half-built record before rethrowing.
        EndInstance(key);
        throw;
    }
    record.RestartDuration();
    // This is set only after parent, since GetOscillatorState walks the parents to the first
    // record that owns its oscillator.
    record.oscillatorState = record.GetOscillatorState();
    return key;
}

bool CSequence::Render(int64_t key, int32_t depth, float* out, VOICE_CONTEXT* context)
{
    const auto found = instances.find(key);
    if (found == instances.end())
        return false;
    return found->second.Render(depth, out, context);
}

void CSequence::EndInstance(int64_t key)
{
    int64_t units = kUnlimitedWork;
    EndInstanceWithin(key, &units);
}

bool CSequence::EndInstanceWithin(int64_t key, int64_t* units)
{
    const auto found = instances.find(key);
    if (found == instances.end())
        return true;
    SEQUENCE_INSTANCE_DATA& record = found->second;
    // The child ends first; if it runs out of units, this record stays, with its child fields
    // intact, for a later call.
    if (record.childId != 0)
    {
        if (!record.childBox->EndInstanceWithin(record.childId, units))
            return false;
        record.childId = 0;
        record.childBox = nullptr;
        record.childRecord = nullptr;
    }
    // A record ends while any unit remains, and kPriceRecordEnd may then take units below zero.
    if (*units <= 0)
        return false;
    *units -= kPriceRecordEnd;
    engine->CountRecord(record.voice, -1);
    GetRecordPool<SEQUENCE_INSTANCE_DATA>().Erase(instances, found);
    return true;
}
