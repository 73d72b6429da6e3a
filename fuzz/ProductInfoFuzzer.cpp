// The product information's readers (COskelInfo): the first input byte picks
// what the rest becomes (bits 0-1: the "OskelInfo.json" document, or, with no
// document, "BuildTag.txt", "Documentation.plist" or "LanguageSupport.plist"
// in a private folder under /dev/shm); every typed reader is asked afterwards
// and must answer without failing.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Application/COskelInfo.h"

namespace {

const std::string& Folder() {
    static const std::string sFolder = [] {
        char pattern[] = "/dev/shm/fuzzinfoXXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return sFolder;
}

void Remove(const char* name) { unlink((Folder() + "/" + name).c_str()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    static const char* const kFiles[] = {"BuildTag.txt", "Documentation.plist", "LanguageSupport.plist"};
    for (const char* name : kFiles) Remove(name);
    const unsigned mode = data[0] & 3;
    std::string document = "{}";
    if (mode == 0) {
        document = rest;
        if (document.empty()) document = " ";  // an empty text would mean "no document"
    } else {
        document.clear();
        std::ofstream(Folder() + "/" + kFiles[mode - 1], std::ios::binary) << rest;
    }
    const auto info = COskelInfo::CreateForTesting(NString(document), NString(Folder()));
    info->GetProductFileSystemName();
    info->GetAppID();
    info->GetVersionShort();
    info->GetDataRevision();
    info->GetDate();
    info->GetUser();
    info->GetUseRemoteDocs();
    for (const NString& id : info->GetDocumentationIDs()) info->GetDocumentName(id);
    for (const NString& title : info->GetLanguageSupportTitles()) info->GetLanguageSupportArray(title);
    info->GetFeature(NString("UseOskelUIAlerts"));
    info->GetURLAccessID(NString("AccessID"));
    return 0;
}
