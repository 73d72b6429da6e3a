#pragma once
// Holder of one CoreFoundation reference, released at the end of its scope;
// also the porting layer's one way of parsing XML property lists.

#include "Carbon/Text/CString.h"
#include "CoreFoundation/CFBase.h"
#include "Dizi/NData.h"

class CFile;

class StCFRef {
public:
    // Takes over one reference (null allowed).
    explicit StCFRef(const void* object = nullptr);
    virtual ~StCFRef();
    StCFRef(const StCFRef&) = delete;
    StCFRef& operator=(const StCFRef&) = delete;

    CFTypeRef Get() const { return mObject; }

    // 0 with the new root held (the old one released). A read failure's status
    // comes back unchanged; -50 for bytes that are no XML property list and
    // -108 when the bytes cannot even be wrapped: then the old object stays.
    int ParsePList(CFile& file);
    int ParsePList(const NData& data);
    int ParsePList(const CString& text);
    int ParsePList(const void* bytes, long length);

private:
    CFTypeRef mObject = nullptr;
};
