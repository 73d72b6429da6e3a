#pragma once
// Base of every piece of saved state: a name, a key made from it, a one-byte
// format version written ahead of the component's data, and its size
// measured without writing.

#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoSerialiseBuffer.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoIAllocPool.h"

namespace voRacing::savegame {

class Component {
public:
    // djb2 over the name lower-cased (A to Z only), bytes taken as signed.
    static std::uint32_t makeKey(const char* name);

    Component(const char* name, vorn::VoIAllocPool& pool);
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual vorn::VOerrno serialise(vorn::VoSerialiseBuffer& buffer) = 0;
    virtual vorn::VOerrno deserialise(vorn::VoSerialiseBuffer& buffer, std::uint8_t version) = 0;
    // The version byte, then the data; the first error is the result.
    virtual vorn::VOerrno serialiseInternal(vorn::VoSerialiseBuffer& buffer);
    // VO_E2BIG, reading nothing more, for data of a newer version.
    virtual vorn::VOerrno deserialiseInternal(vorn::VoSerialiseBuffer& buffer);
    virtual std::uint8_t getComponentVersion() const { return 3; }
    virtual vorn::VOerrno reset() = 0;
    virtual vorn::VOerrno resetOffline() { return vorn::VO_EOK; }
    virtual vorn::VOerrno resetOnline() { return vorn::VO_EOK; }
    virtual vorn::VOerrno updated() { return vorn::VO_EOK; }
    virtual std::uint32_t getFileType() const { return 0; }
    // Bytes of serialiseInternal (version byte included), measured once per
    // version unless forced.
    virtual std::uint32_t calcFileSize(bool force);
    virtual bool isRequired() const { return true; }

    const char* getName() const { return m_name.c_str(); }
    std::uint32_t getKey() const { return m_key; }
    vorn::VoIAllocPool& getPool() const { return m_pool; }
    const char* getRegisteredName() const { return m_registeredName.c_str(); }
    void setRegisteredName(const char* name) { m_registeredName = name ? name : ""; }
    bool isPresent() const { return m_present; }
    void setPresent(bool present) { m_present = present; }

protected:
    vorn::VoStringStatic<32> m_name;
    std::uint32_t m_key;
    vorn::VoIAllocPool& m_pool;
    std::uint32_t m_cachedFileSize = 0;
    std::uint8_t m_cachedFileVersion = 0;
    // For the save collections: the name of the last registration (the
    // file name of one-file-per-component collections) and whether the
    // component's file was found.
    vorn::VoStringStatic<32> m_registeredName;
    bool m_present = true;
};

}  // namespace voRacing::savegame
