// Standard string substitutions, the version answers and the
// build-information lines of support reports.

#include <map>
#include <string>

#include "Application/COskelInfo.h"
#include "Carbon/Files/CFileUtilities.h"
#include "Carbon/System/CVersionInfo.h"
#include "Dizi/NCommandLine.h"
#include "MacGame/CMacGame.h"
#include "System/OSVersion.h"
#include "Text/COskelStrings.h"

namespace {

NString SubstitutionProperty(COskelGame& game, const char (&code)[5]) {
    const char* text = game.GetPropertyString(NFourCharCode(code));
    return NString(text ? text : "");
}

NString SubstitutionStringIfPresent(COskelStrings* strings, const char* key) {
    const NString name(key);
    return strings->HasString(name) ? strings->GetString(name) : NString();
}

// The map's key of a substitution name, as the string tables hold it.
NString SubstitutionKey(const char* name) {
    return NString(COskelStrings::kSubstitutionStart) + NString(name) + NString(COskelStrings::kSubstitutionEnd);
}

}  // namespace

void CMacGame::SetStandardSubstitutions() {
    COskelStrings* strings = COskelStrings::Get();
    COskelInfo* info = COskelInfo::Get();
    const NString displayName = info ? info->GetProductDisplayName() : NString();

    CString baseName(displayName);
    if (GetDeliveryMethod() == kDeliveryCompanion && baseName.EndsWith(CString(" KV")))
        baseName = baseName.Left(baseName.GetUTF16CodeUnitCount() - 3);

    const platform::system::OSVersion os = platform::system::GetConfiguredOSVersion();
    const bool beforeMessages = os.major < 10 || (os.major == 10 && os.minor < 8);

    std::map<NString, NString> values = strings->GetSubstitutions();
    values[SubstitutionKey("game_name")] = displayName;
    values[SubstitutionKey("game_name_base")] = NString(baseName);
    values[SubstitutionKey("game_file_name")] = SubstitutionProperty(*this, "pnam");
    values[SubstitutionKey("game_code")] = SubstitutionProperty(*this, "fnfu");
    values[SubstitutionKey("game_code_email")] = SubstitutionProperty(*this, "fnfe");
    values[SubstitutionKey("disk_type")] = NString("DVD");
    values[SubstitutionKey("disk_type_plural")] = NString("DVD");
    values[SubstitutionKey("original_publisher")] = SubstitutionStringIfPresent(strings, "GameInfo.OriginalPublisher");
    values[SubstitutionKey("original_developer")] = SubstitutionStringIfPresent(strings, "GameInfo.OriginalDeveloper");
    values[SubstitutionKey("current_year")] = NString("2015");
    values[SubstitutionKey("copyright_year")] = SubstitutionProperty(*this, "crgt");
    values[SubstitutionKey("sku_name")] = NString(GetSKUName());
    values[SubstitutionKey("os_name")] = NString("OS X");
    values[SubstitutionKey("support_email")] = strings->GetString(NString("Oskel.OskelSupportEmail"));
    values[SubstitutionKey("language_code")] = NString(CString(GetLanguageName()).GetLower());
    values[SubstitutionKey("update_code")] = NCommandLine::Get()->GetFlagString(NString("beta"));
    values[SubstitutionKey("im_client_name")] =
        beforeMessages ? NString("iChat") : strings->GetString(NString("Startup.MessagesAppName"));
    values[SubstitutionKey("game_version")] = NString(GetGameVersion(false));
    values[SubstitutionKey("game_edition")] = SubstitutionProperty(*this, "edtn");
    values[SubstitutionKey("MAS_ID")] = SubstitutionStringIfPresent(strings, "GameInfo.MASID");
    values[SubstitutionKey("right_click_key")] = SubstitutionStringIfPresent(strings, "StockMachineRulesAlerts.MouseKeyBinding");
    values[SubstitutionKey("url_access_id")] = info ? info->GetURLAccessID(NString("AccessID")) : NString();
    strings->SetSubstitutions(values);
}

CString CMacGame::GetGameVersion(bool withSuffix) {
    COskelInfo* info = COskelInfo::Get();
    if (!info) return CString();
    return ComposeGameVersion(CString(info->GetVersionShort()), CString(info->GetVersionSuffix()), withSuffix);
}

CString CMacGame::ComposeGameVersion(const CString& shortVersion, const CString& suffix, bool withSuffix) {
    CString version = shortVersion;
    // Pre-release versions never carry the suffix.
    if (withSuffix && !version.Contains(CString("a")) && !version.Contains(CString("b")) &&
        !version.Contains(CString("RC")))
        version += suffix;
    return version;
}

std::uint32_t CMacGame::GetGameVersionNumber() {
    const CString version = GetGameVersion(false);
    if (version.IsEmpty()) return 0;
    return CVersionInfo(version).GetAsNumber(false);
}

CString CMacGame::GetFormattedVersionString() {
    COskelInfo* info = COskelInfo::Get();
    CString text(info ? info->GetProductDisplayName() : NString());
    text += CString(" v");
    text += GetGameVersion(false);
    return text;
}

void CMacGame::FillBuildInfoStringList(const CString& prefix, std::vector<CString>* list) {
    if (!list) return;
    COskelInfo* info = COskelInfo::Get();
    list->push_back(prefix);
    const CString label = prefix + CString(info ? info->GetVersionSuffix() : NString());
    list->push_back(label + CString(" (") + CString(info ? info->GetVersion() : NString()) + CString(")"));

    const CFile json = GetGameResources(CString("OskelInfo.json"), false);
    if (json.FileExists())
        AddFileToBuildInfoStringList(json, list, label);
    else
        AddFileToBuildInfoStringList(GetGameResources(CString("BuildTag.txt"), false), list, label);

    if (const char* tagName = GetPropertyString(NFourCharCode("dbtf"))) {
        for (const CString& volume : GetMountedDataVolumes()) {
            CString path = volume;
            CFileUtilities::AddTrailingSeparator(path, kCFURLPOSIXPathStyle);
            const CFile folder(volume, kCFURLPOSIXPathStyle);
            AddFileToBuildInfoStringList(CFile(path + CString(tagName, -2, kCFStringEncodingUTF8),
                                               kCFURLPOSIXPathStyle),
                                         list, folder.GetDisplayName());
        }
    }
    GetShaderManager().FillBuildInfoStringList(prefix, list);
}

void CMacGame::AddFileToBuildInfoStringList(const CFile& file, std::vector<CString>* list, const CString& label) {
    if (!list) return;
    const CString open = label.IsEmpty() ? CString() : label + CString(" (");
    const CString close = label.IsEmpty() ? CString() : CString(")");
    const CString extension = file.GetExtension();
    if (extension.EqualNoCase(CString("json"))) {
        // The loaded product information, not the file given.
        COskelInfo* info = COskelInfo::Get();
        if (!info) return;
        for (const NString& value : {info->GetDataRevision(), info->GetDate(), info->GetUser()})
            list->push_back(open + CString(value) + close);
    } else if (extension.EqualNoCase(CString("txt"))) {
        CFile readable(file);
        const CString text = CFileUtilities::ReadText(readable, kCFStringEncodingMacRoman);
        CString whitespace(" \t\r\n");
        for (CString part : text.Split(CString("\n"))) {
            part.TrimAll(whitespace);
            if (!part.IsEmpty()) list->push_back(open + part + close);
        }
    }
}
