#include "Files/COskelBundle.h"

#include "Carbon/Files/CFileUtilities.h"
#include "CoreFoundation/CFBundle.h"

namespace {

CString Text(const NString& text) { return CString(text.GetUTF8(), -2, kCFStringEncodingUTF8); }

}  // namespace

COskelBundle::~COskelBundle() = default;

CFile COskelBundle::GetResources() const { return CFileUtilities::GetBundleResourcesFolder(nullptr); }

CFile COskelBundle::GetResource(const NString& name, const NString& subFolder) const {
    CFile folder = GetResources();
    if (!folder.IsSpecified()) return CFile();
    if (!subFolder.IsEmpty()) folder = folder.GetChild(Text(subFolder));
    return folder.GetChild(Text(name));
}

CFile COskelBundle::GetExecutable(const NString& name) const {
    CFBundleRef bundle = CFBundleGetMainBundle();
    if (!bundle) return CFile();
    CFURLRef url = nullptr;
    if (name.IsEmpty()) {
        url = CFBundleCopyExecutableURL(bundle);
    } else {
        const CString text = Text(name);
        url = CFBundleCopyAuxiliaryExecutableURL(bundle, text.GetCFString());
    }
    CFile file;
    if (url) file.SetCFURL(url, true);
    return file;
}

CFDictionary COskelBundle::GetInfoDictionary(const NString& key) const {
    CFBundleRef bundle = CFBundleGetMainBundle();
    CFDictionary info(bundle ? CFBundleGetInfoDictionary(bundle) : nullptr);
    if (key.IsEmpty() || !info.IsValid()) return info;
    return info.GetValueDictionary(Text(key), false);
}
