#pragma once
// Scene-graph files on disk, through the Windows file API: resource type
// "file". The type string carries the folder ("file:" and a path).

#include "ZNDX/Core/PResourceType.h"
#include "ZNDX/Core/PStream.h"

namespace ZNDX {

class PFileStream : public PStream {
public:
    static const PElement s_element;
    // The "file" record; the scene graph's start-up orders it behind "memory".
    static PResourceType s_resourceType;

    // Opens at once when a name is given.
    PFileStream(const char* name, const char* type, bool read);
    // Closes a handle its owner left open, writing pending output first.
    ~PFileStream() override;

    // The resource type's create function; null when memory runs out.
    static PStream* create(const char* name, const char* type, bool read);

    const PElement& getType() const override { return s_element; }

    unsigned getInternal(void* destination, unsigned count) override;
    bool skipInternal(unsigned count) override;
    bool putInternal(const void* source, unsigned count) override;
    bool closeInternal() override;
    bool isOpen() const override;
    // Status 0 on success; 1 without a name, 10 when the file cannot be
    // opened, 12 when it exists but cannot be written, 13 out of memory.
    bool open(const char* name, const char* type, bool read) override;

private:
    void* m_handle;
    bool m_read = true;
};

// Bytes per sector of the disk holding the file: a power of two, 2048 when
// the disk does not tell.
unsigned win32GetSectorSize(const char* type, const char* name);

}  // namespace ZNDX
