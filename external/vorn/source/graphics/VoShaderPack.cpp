#include "graphics/VoShaderPack.h"

#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PShader.h"

namespace vorn {

namespace {
constexpr VOerrno kPackHasDatabase = VO_EAUTH;  // 80, what callers test for
}

VoShaderPack::VoShaderPack(VoIAllocPool& mainPool, VoIAllocPool& workingPool)
    : m_mainPool(mainPool), m_workingPool(workingPool) {}

VoShaderPack::~VoShaderPack() { m_database = nullptr; }

VOerrno VoShaderPack::createDatabase(const char* name, const char* secondName) {
    if (m_databaseId) return kPackHasDatabase;
    ZNDX::PResult result = ZNDX::PRESULT_OK;
    m_databaseId = ZNDX::PDatabase::create(name, secondName, &result);
    if (result != ZNDX::PRESULT_OK) return kPackHasDatabase;
    ZNDX::PDatabase* database = ZNDX::PLinkResolver::writeLock(m_databaseId, false);
    if (!database) return kPackHasDatabase;
    m_database = database;
    database->setLoaded();
    ZNDX::PLinkResolver::releaseWriteLock(database);
    return VO_EOK;
}

ZNDX::PShaderGroup* VoShaderPack::getShaderGroup(const char* name) const {
    ZNDX::PDatabase* database = m_databaseId ? ZNDX::PLinkResolver::checkIfLoaded(m_databaseId) : nullptr;
    ZNDX::PObject* object = database ? database->getObject(name) : nullptr;
    return object && object->isType(ZNDX::PShaderGroup::s_element) ? static_cast<ZNDX::PShaderGroup*>(object)
                                                                   : nullptr;
}

}  // namespace vorn
