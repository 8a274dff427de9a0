#include "runtime/GroupRegistry.h"

#include "InstanceIds.h"

int64_t CGroupRegistry::GetGroupId(const std::string& name)
{
    const auto found = groupIds.find(name);
    if (found != groupIds.end())
        return found->second;
    const int64_t id = TakeInstanceId();
    groupIds[name] = id;
    members[id];
    return id;
}

std::vector<CBox*> CGroupRegistry::GetMembers(int64_t groupId)
{
    std::vector<CBox*> list;
    for (const auto& entry : members[groupId].members)
        list.push_back(entry.second);
    return list;
}

const CGroupRegistry::MEMBERS* CGroupRegistry::FindMembers(int64_t groupId) const
{
    const auto found = members.find(groupId);
    return found == members.end() ? nullptr : &found->second.members;
}

void CGroupRegistry::AddMember(int64_t groupId, CBox* box)
{
    GROUP& group = members[groupId];
    const int64_t join = nextJoin++;
    // Equal keys keep their insertion order: the earliest join comes first.
    const auto entry = group.joins.emplace(box, join);
    try
    {
        group.members.emplace(join, box);
    }
    catch (...)
    {
        group.joins.erase(entry);
        throw;
    }
}

void CGroupRegistry::RemoveMember(int64_t groupId, CBox* box)
{
    const auto found = members.find(groupId);
    if (found == members.end())
        return;
    GROUP& group = found->second;
    const auto join = group.joins.lower_bound(box);
    if (join == group.joins.end() || join->first != box)
        return;
    group.members.erase(join->second);
    group.joins.erase(join);
}

void CGroupRegistry::CountInstances(int64_t groupId, const CBox* box, int64_t delta)
{
    const auto found = members.find(groupId);
    if (found != members.end())
        found->second.instances += delta * static_cast<int64_t>(found->second.joins.count(box));
}

int64_t CGroupRegistry::GetInstanceCount(int64_t groupId) const
{
    const auto found = members.find(groupId);
    return found == members.end() ? -1 : found->second.instances;
}

void CGroupRegistry::Clear()
{
    members.clear();
    groupIds.clear();
}
