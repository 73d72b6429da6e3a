#pragma once
// A pack of shader groups held in one scene-graph database. Effect files
// and their binaries are loaded into it elsewhere; users look groups up by
// name.

#include "core/kernel/VoErrno.h"
#include "core/memory/VoIAllocPool.h"

namespace ZNDX {
class PDatabase;
class PShaderGroup;
}  // namespace ZNDX

namespace vorn {

class VoShaderPack {
public:
    VoShaderPack(VoIAllocPool& mainPool, VoIAllocPool& workingPool);
    // The database belongs to the scene graph and stays.
    ~VoShaderPack();
    VoShaderPack(const VoShaderPack&) = delete;
    VoShaderPack& operator=(const VoShaderPack&) = delete;

    // 80 (VO_EAUTH) when the pack has a database id already, or when a
    // database of that name exists (its id is kept, the pointer stays null).
    VOerrno createDatabase(const char* name, const char* secondName);
    unsigned getDatabaseId() const { return m_databaseId; }
    // The pack's shader group of that name, or null.
    ZNDX::PShaderGroup* getShaderGroup(const char* name) const;

private:
    VoIAllocPool& m_mainPool;
    VoIAllocPool& m_workingPool;
    unsigned m_databaseId = 0;
    ZNDX::PDatabase* m_database = nullptr;
};

}  // namespace vorn
