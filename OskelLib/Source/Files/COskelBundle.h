#pragma once
// The application's own bundle as the platform finds it (the main bundle):
// its resources, executables and information dictionary.

#include "Carbon/Files/CFile.h"
#include "Carbon/System/CFDictionary.h"
#include "Dizi/NString.h"

class COskelBundle {
public:
    virtual ~COskelBundle();

    CFile GetResources() const;
    // The resources folder's child `subFolder` (when not empty), then that
    // folder's child `name`.
    CFile GetResource(const NString& name, const NString& subFolder) const;
    // An empty name means the bundle's "CFBundleExecutable". Unspecified
    // when there is no such executable.
    CFile GetExecutable(const NString& name) const;
    // The information dictionary for an empty key; else the dictionary
    // stored under that key (invalid when there is none).
    CFDictionary GetInfoDictionary(const NString& key) const;
};
