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
    int64_t GetGroupId(const std::string& name);
    std::vector<CBox*>& GetMembers(int64_t groupId);
    // Null when the registry does not know the group.
    const std::vector<CBox*>* FindMembers(int64_t groupId) const;
    void AddMember(int64_t groupId, CBox* box);
    void RemoveMember(int64_t groupId, CBox* box);
    void Clear();

    std::map<int64_t, std::vector<CBox*>> members; // boxes in joining order, not owned
    std::map<std::string, int64_t> groupIds;
};
