#pragma once
// Restriction files of the game database, grouped by the number they were
// loaded under (0 for the base file). The rules themselves come with the
// restriction system; until then a file is counted under its group.

#include <cstdint>

namespace vorn {
class VoXmlTreeIterator;
}

namespace vorn::database {

class RestrictionsManager {
public:
    static constexpr std::uint32_t kMaxGroups = 64;

    void processRestrictionsFile(VoXmlTreeIterator& root, unsigned int group);
    void clear();

    std::uint32_t getFileCount() const { return m_fileCount; }
    // Files loaded under a group; groups beyond the table count under the last.
    std::uint32_t getGroupFileCount(unsigned int group) const;

private:
    std::uint32_t m_fileCount = 0;
    std::uint32_t m_groupFiles[kMaxGroups] = {};
};

}  // namespace vorn::database
