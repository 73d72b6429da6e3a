#include "core/storage/VoStorageDevice.h"

#include <cstring>

#include "core/kernel/VoString.h"

namespace vorn {
namespace {

// Registrations run as static initialisers; the chain must exist before
// any of them, whatever the order of the translation units.
VoStorageDeviceRegister*& chainHead() {
    static VoStorageDeviceRegister* head = nullptr;
    return head;
}

}  // namespace

VoStorageDeviceRegister::VoStorageDeviceRegister(const char* name, bool nesting) : m_nesting(nesting) {
    voStrCopy(m_name, name ? name : "", sizeof m_name);
    // A registration of a name already in the chain takes that entry's place
    // (the entries behind it stay); a new name goes to the end.
    VoStorageDeviceRegister** link = &chainHead();
    while (*link && std::strcmp((*link)->m_name, m_name) != 0) link = &(*link)->m_next;
    if (*link) m_next = (*link)->m_next;
    *link = this;
}

VoStorageDeviceRegister* VoStorageDeviceRegister::getFirst() { return chainHead(); }

VoStorageDeviceRegister* VoStorageDeviceRegister::find(const char* name) {
    for (VoStorageDeviceRegister* entry = chainHead(); entry; entry = entry->m_next)
        if (name && std::strcmp(entry->m_name, name) == 0) return entry;
    return nullptr;
}

}  // namespace vorn
