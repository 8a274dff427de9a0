/*
 * Keeps, for each group id, its member boxes in join order, an index from each box to its join
 * numbers, and the group's live instances with their total weight. GetGroupId hands out ids lazily
 * and creates the group's record at the same time. AddMember and RemoveMember always change
 * members and joins together. TrackInstance sets each instance's weight from its box's current
 * join count, so `instances` stays the sum of the copies in `live`. Clear empties both maps, but
 * `nextJoin` keeps counting.
 */
#include "runtime/GroupRegistry.h"

#include "InstanceIds.h"

int64_t CGroupRegistry::GetGroupId(const std::string& name)
{
    const auto found = groupIds.find(name);
    if (found != groupIds.end())
        return found->second;
    const int64_t id = TakeInstanceId();
    groupIds[name] = id;
    // Creates the empty group, so FindLive and GetInstanceCount find it: they give an empty map
    // and 0, not null and -1.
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

const CGroupRegistry::LIVE* CGroupRegistry::FindLive(int64_t groupId) const
{
    const auto found = members.find(groupId);
    return found == members.end() ? nullptr : &found->second.live;
}

void CGroupRegistry::AddMember(int64_t groupId, CBox* box)
{
    GROUP& group = members[groupId];
    // Join numbers rise across every group, so a box's later join always sorts after its earlier
    // one in `members`.
    const int64_t join = nextJoin++;
    // Equal keys keep their insertion order: the earliest join comes first.
    const auto entry = group.joins.emplace(box, join);
    // If this insertion throws, the join just added is taken back out, so `joins` never names a
    // join that `members` lacks.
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
    // The first of the equal keys is the earliest join. For a box that joined as 3 and then 7,
    // entry 3 is removed and 7 stays.
    const auto join = group.joins.lower_bound(box);
    if (join == group.joins.end() || join->first != box)
        return;
    group.members.erase(join->second);
    group.joins.erase(join);
}

void CGroupRegistry::TrackInstance(int64_t groupId, const CBox* box, int64_t instanceId,
                                   CVoice* voice)
{
    const auto found = members.find(groupId);
    if (found == members.end())
        return;
    GROUP& group = found->second;
    // A box that joined twice counts each of its instances twice; a box that no longer belongs
    // counts them 0 times.
    const auto copies = static_cast<int64_t>(group.joins.count(box));
    const auto entry = group.live.find(instanceId);
    if (entry == group.live.end())
    {
        // An instance of a box with no joins is not stored, and the count is unchanged.
        if (copies > 0)
            group.live.emplace(instanceId, LIVE_INSTANCE{voice, copies});
        group.instances += copies;
        return;
    }
    // The count is adjusted by the difference. With 2 copies before and 1 now, it drops by 1; with
    // 0 now, it drops by 2 and the entry goes.
    group.instances += copies - entry->second.copies;
    if (copies > 0)
        entry->second.copies = copies;
    else
        group.live.erase(entry);
}

void CGroupRegistry::ForgetInstance(int64_t groupId, int64_t instanceId)
{
    const auto found = members.find(groupId);
    if (found == members.end())
        return;
    GROUP& group = found->second;
    const auto entry = group.live.find(instanceId);
    if (entry == group.live.end())
        return;
    group.instances -= entry->second.copies;
    group.live.erase(entry);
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
