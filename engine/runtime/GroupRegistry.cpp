#include "runtime/GroupRegistry.h"

#include <algorithm>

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

std::vector<CBox*>& CGroupRegistry::GetMembers(int64_t groupId)
{
    return members[groupId];
}

const std::vector<CBox*>* CGroupRegistry::FindMembers(int64_t groupId) const
{
    const auto found = members.find(groupId);
    return found == members.end() ? nullptr : &found->second;
}

void CGroupRegistry::AddMember(int64_t groupId, CBox* box)
{
    members[groupId].push_back(box);
}

void CGroupRegistry::RemoveMember(int64_t groupId, CBox* box)
{
    const auto found = members.find(groupId);
    if (found == members.end())
        return;
    std::vector<CBox*>& list = found->second;
    const auto position = std::find(list.begin(), list.end(), box);
    if (position != list.end())
        list.erase(position);
}

void CGroupRegistry::Clear()
{
    members.clear();
    groupIds.clear();
}
