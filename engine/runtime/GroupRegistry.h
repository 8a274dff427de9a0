#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CBox;

// The engine's maxinst groups. A group is known by its name; boxes of every
// compile that name it join the same id. Boxes with a limit and no group of
// their own share "_default_".
class CGroupRegistry
{
public:
    // Join number to box: the members in joining order. A box that joined
    // twice is there twice.
    using MEMBERS = std::map<int64_t, CBox*>;

    int64_t GetGroupId(const std::string& name);
    // The members in joining order; an unknown group is created empty.
    std::vector<CBox*> GetMembers(int64_t groupId);
    // Null when the registry does not know the group.
    const MEMBERS* FindMembers(int64_t groupId) const;
    void AddMember(int64_t groupId, CBox* box);
    // Removes the box's earliest join.
    void RemoveMember(int64_t groupId, CBox* box);
    // Instances of a member box started (delta above 0) or ended (below 0):
    // counted once per join of the box. A box counts its instances in as it
    // joins and out as it leaves.
    void CountInstances(int64_t groupId, const CBox* box, int64_t delta);
    // The instances of the group's members, counted once per join; -1 when
    // the registry does not know the group.
    int64_t GetInstanceCount(int64_t groupId) const;
    void Clear();

    // Thousands of boxes may share a group; each leaves it when retired, so
    // removal finds its entry without walking the members, and a start reads
    // the group's instance count without walking them either.
    struct GROUP
    {
        MEMBERS members;
        std::multimap<const CBox*, int64_t> joins; // box to its join numbers, ascending
        int64_t instances = 0;
    };
    std::map<int64_t, GROUP> members;
    std::map<std::string, int64_t> groupIds;

private:
    int64_t nextJoin = 0;
};
