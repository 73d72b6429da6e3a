#pragma once
// What a pool over reserved address space commits and decommits through.

#include "core/memory/VoVirtualMemoryManager.h"

namespace vorn {

class VoVirtualMemoryCommitter {
public:
    explicit VoVirtualMemoryCommitter(VoVirtualMemoryManager* manager = nullptr) : m_manager(manager) {}
    virtual ~VoVirtualMemoryCommitter() = default;

    VoVirtualMemoryManager* m_manager;
};

}  // namespace vorn
