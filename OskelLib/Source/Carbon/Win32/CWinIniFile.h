#pragma once
// An emulated ini file as the registry functions' cache holds it. Nothing
// here reads ini files yet; the type only has to be deletable.

class CWinIniFile {
public:
    CWinIniFile() = default;
    CWinIniFile(const CWinIniFile&) = delete;
    CWinIniFile& operator=(const CWinIniFile&) = delete;
    virtual ~CWinIniFile() = default;
};
