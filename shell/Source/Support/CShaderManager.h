#pragma once
// The game's shader caches and shader log. No shader cache exists yet, so
// the manager adds no build-information lines.

#include <vector>

#include "Carbon/Text/CString.h"

class CShaderManager {
public:
    CShaderManager() = default;
    CShaderManager(const CShaderManager&) = delete;
    CShaderManager& operator=(const CShaderManager&) = delete;

    void FillBuildInfoStringList(const CString& prefix, std::vector<CString>* list) const;
};
