#include "storage/RamDiscDataSetProcessor.h"

#include "core/dataset/VoIDataSetDataPackage.h"
#include "core/storage/VoStorageManager.h"

namespace game {

namespace {

bool equalsIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        const char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a + 32) : *a;
        const char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b + 32) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

}  // namespace

RamDiscDataSetProcessor::RamDiscDataSetProcessor(vorn::VoDataSetManager* manager, vorn::VoStorageManager* storage,
                                                 const char* rootPath)
    : vorn::VoIDataSetDataProcessor(manager, kName), m_storage(storage), m_rootPath(rootPath) {}

RamDiscDataSetProcessor::~RamDiscDataSetProcessor() { leave(); }

vorn::VOerrno RamDiscDataSetProcessor::process(vorn::VoIDataSetDataPackage& package) {
    // A call element's only text is its user data: the name of the call.
    if (!package.isTypeId(vorn::VoDataSetDataPackageCall::s_typeId)) return vorn::VO_EOK;
    if (!equalsIgnoringCase(package.getUserData(), "Format") || !m_storage) return vorn::VO_EOK;
    vorn::VoStringStatic<260u> pattern(m_rootPath);
    pattern.append("*.*");
    // Not waited for: the RAM disc completes removals before returning.
    m_storage->rm(pattern.c_str(), ~0u);
    return vorn::VO_EOK;
}

}  // namespace game
