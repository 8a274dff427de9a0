#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CBox;
class CVoice;

// The engine's maxinst groups. A group is known by its name; boxes of every
// compile that name it join the same id. Boxes with a limit and no group of
// their own share "_default_".
class CGroupRegistry
{
public:
    // Join number to box: the members in joining order. A box that joined
    // twice is there twice.
    using MEMBERS = std::map<int64_t, CBox*>;
    // A live instance of a member box: its voice (not owned), and how often
    // it counts (once per join of its box).
    struct LIVE_INSTANCE
    {
        CVoice* voice;
        int64_t copies;
    };
    // Instance id to instance: ascending ids are start order, oldest first.
    using LIVE = std::map<int64_t, LIVE_INSTANCE>;

    int64_t GetGroupId(const std::string& name);
    // The members in joining order; an unknown group is created empty.
    std::vector<CBox*> GetMembers(int64_t groupId);
    // The live instances of the members; null when the registry does not
    // know the group.
    const LIVE* FindLive(int64_t groupId) const;
    void AddMember(int64_t groupId, CBox* box);
    // Removes the box's earliest join.
    void RemoveMember(int64_t groupId, CBox* box);
    // An instance of the box has started, or the box has joined or left: the
    // instance counts once per join the box now has (not at all when none).
    // May throw std::bad_alloc for a new instance, and then changes nothing.
    void TrackInstance(int64_t groupId, const CBox* box, int64_t instanceId, CVoice* voice);
    // The instance has ended.
    void ForgetInstance(int64_t groupId, int64_t instanceId);
    // The instances of the group's members, counted once per join; -1 when
    // the registry does not know the group.
    int64_t GetInstanceCount(int64_t groupId) const;
    void Clear();

    // Thousands of boxes may share a group; each leaves it when retired, so
    // removal finds its entry without walking the members, and a start reads
    // the group's instance count and its oldest instances without walking
    // them either.
    struct GROUP
    {
        MEMBERS members;
        std::multimap<const CBox*, int64_t> joins; // box to its join numbers, ascending
        LIVE live;
        int64_t instances = 0; // the copies in live
    };
    std::map<int64_t, GROUP> members;
    std::map<std::string, int64_t> groupIds;

private:
    int64_t nextJoin = 0;
};
