#include "model/Box.h"

#include "Engine.h"
#include "InstanceIds.h"
#include "model/Sequence.h"

CBox::CBox(CEngine* ownerEngine, const std::string& boxName, bool shown, CSequence* parent)
    : CNumericVariablesOwner(OWNER_BOX), engine(ownerEngine), parentSequence(parent), name(boxName),
      shownInPanel(shown)
{
}

// Only memory: a box leaves the engine's maps, the call-site index and its
// group when it is retired (CEngine::RetireBox), and a reset empties them
// whole. Instance records are dropped without ending them.
CBox::~CBox()
{
    for (auto& entry : sequences)
        delete entry.second;
}

CNumericVariablesOwner* CBox::GetParentOwner()
{
    return engine->voiceDescription;
}

std::string CBox::GetScopeName()
{
    return "box_" + name;
}

CSequence* CBox::AddSequence()
{
    const int32_t id = TakeSequenceId();
    CSequence* sequence = new CSequence(id, this, engine);
    sequences[id] = sequence;
    return sequence;
}

void CBox::AddParameter(char letter)
{
    ResolveVariable(letter);
    parameters.push_back(letter);
}

std::vector<std::string> CBox::GetParameterNames() const
{
    std::vector<std::string> names;
    names.reserve(parameters.size());
    for (char letter : parameters)
        names.emplace_back(1, letter);
    return names;
}

void CBox::RebindCalls(const CBox* oldBox, CBox* newBox)
{
    // Only the sequences that call oldBox: a box of many sequences may call
    // many redefined boxes.
    for (CSequence* sequence : engine->callSites.CallingSequences(oldBox, this))
        sequence->RebindCalls(oldBox, newBox);
}
