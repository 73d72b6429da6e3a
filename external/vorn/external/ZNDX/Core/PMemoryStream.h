#pragma once
// A block of memory as a stream: resource type "memory". The name gives the
// block as "(%x:%u)", its address in hexadecimal and its length in decimal.

#include "ZNDX/Core/PResourceType.h"
#include "ZNDX/Core/PStream.h"

namespace ZNDX {

class PMemoryStream : public PStream {
public:
    static const PElement s_element;
    // The "memory" record; the scene graph's start-up puts it first.
    static PResourceType s_resourceType;

    PMemoryStream(const char* name, const char* type, bool read);

    static PStream* create(const char* name, const char* type, bool read);

    // Whether getStream would hand `path` to the memory type. Names that
    // come from files must never reach it (they would open memory at an
    // address the file chose): the link resolver refuses such paths.
    static bool isMemoryPath(const char* path);

    const PElement& getType() const override { return s_element; }

    unsigned getInternal(void* destination, unsigned count) override;
    bool skipInternal(unsigned count) override;
    bool putInternal(const void* source, unsigned count) override;
    bool closeInternal() override;
    bool isOpen() const override;
    // Status 0 when the name parsed; 1 without a name; 5 otherwise (also for
    // a null address or a block that would wrap around the address space).
    bool open(const char* name, const char* type, bool read) override;

private:
    unsigned char* m_start = nullptr;
    unsigned char* m_current = nullptr;
    unsigned char* m_end = nullptr;

    bool parse(const char* name);
};

}  // namespace ZNDX
