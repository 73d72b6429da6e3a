#include "database/RestrictionsManager.h"

namespace vorn::database {

namespace {
unsigned int slot(unsigned int group) { return group < RestrictionsManager::kMaxGroups ? group : RestrictionsManager::kMaxGroups - 1; }
}  // namespace

void RestrictionsManager::processRestrictionsFile(VoXmlTreeIterator&, unsigned int group) {
    ++m_fileCount;
    ++m_groupFiles[slot(group)];
}

void RestrictionsManager::clear() {
    m_fileCount = 0;
    for (auto& files : m_groupFiles) files = 0;
}

std::uint32_t RestrictionsManager::getGroupFileCount(unsigned int group) const { return m_groupFiles[slot(group)]; }

}  // namespace vorn::database
