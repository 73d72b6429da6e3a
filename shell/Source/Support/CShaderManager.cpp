#include "Support/CShaderManager.h"

void CShaderManager::FillBuildInfoStringList(const CString&, std::vector<CString>*) const {}
