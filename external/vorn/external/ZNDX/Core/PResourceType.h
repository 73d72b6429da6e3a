#pragma once
// Stream sources by name prefix ("memory", "file", ...) and the filters
// that may replace an opened stream (the gzip inflater).

#include "ZNDX/Core/PResult.h"

namespace ZNDX {

class PStream;

class PResourceType {
public:
    using OpenFn = PStream* (*)(const char* name, const char* path, bool flag);
    using FilterFn = PStream* (*)(PStream* stream);

    // A named source, or a filter when name is null.
    PResourceType(const char* name, OpenFn open, FilterFn filter);

    const char* getName() const { return m_name; }
    OpenFn getOpen() const { return m_open; }
    FilterFn getFilter() const { return m_filter; }
    PResourceType* getNext() const { return m_next; }

    static PResult registerResourceType(PResourceType& type);
    // Takes the type out of the list, if it is in; for start-up reordering.
    static void unregisterResourceType(PResourceType& type);
    // A stream from the first type whose name prefixes `path`, passed through
    // the filters when `filter` is set; null when none opens it.
    static PStream* getStream(const char* name, const char* path, bool filter);

    static PResourceType* s_list;

private:
    PResourceType* m_next = nullptr;
    const char* m_name;
    OpenFn m_open;
    FilterFn m_filter;
};

}  // namespace ZNDX
