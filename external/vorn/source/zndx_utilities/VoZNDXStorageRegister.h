#pragma once
// The process-wide table of scene-graph storage interfaces by name: the
// resource type "vorn:..." finds its interface here.
// Every operation runs under the register's lock: any thread may call.

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoHashMap.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoCriticalSection.h"

namespace vorn {

class VoZNDXStorageInterface;

class VoZNDXStorageRegister {
public:
    using Name = VoStringStatic<260>;
    // djb2 over the lower-cased name; keys still compare case-sensitively.
    struct NameHash {
        std::uint32_t operator()(const Name& name) const;
    };
    using Map = VoHashMap<Name, VoZNDXStorageInterface*, NameHash>;

    VoZNDXStorageRegister() = default;
    ~VoZNDXStorageRegister();
    VoZNDXStorageRegister(const VoZNDXStorageRegister&) = delete;
    VoZNDXStorageRegister& operator=(const VoZNDXStorageRegister&) = delete;

    // The process-wide register, made on first use.
    static VoZNDXStorageRegister& it();

    // VO_EALREADY when initialised; VO_ENOMEM (still uninitialised) when
    // the map cannot be made.
    VOerrno initialise(VoIAllocPool& pool);
    bool isInitialised() const;
    // VO_EINVAL before initialise, VO_EALREADY for a name in use.
    VOerrno registerInterface(const char* name, VoZNDXStorageInterface* storageInterface);
    // Takes the name out when it names this interface: an interface that
    // goes is never found again. VO_ENOENT otherwise.
    VOerrno unregisterInterface(const char* name, const VoZNDXStorageInterface* storageInterface);
    // The interface named by the part of `typeName` before its first ':'.
    VoZNDXStorageInterface* findInterface(const char* typeName) const;

private:
    bool m_initialised = false;
    VoIAllocPool* m_pool = nullptr;
    Map* m_map = nullptr;
    VoCriticalSection m_lock;
};

}  // namespace vorn
