#include "Legacy/COskelGameLegacy.h"

#include <cstdio>
#include <string>

#include "Application/COskelInfo.h"
#include "Game/COskelGameProperties.h"
#include "Threads/CProcessUtilities.h"

namespace {

constexpr FPropertyCode Code(const char (&text)[5]) { return NFourCharCode(text); }

// The three strings of the product information, read on first use.
struct InfoStrings {
    std::string fileSystemName, gameCode, devName;
};

const InfoStrings& Info() {
    static const InfoStrings sStrings = [] {
        COskelInfo* info = COskelInfo::Get();
        return InfoStrings{info->GetProductFileSystemName().GetString(), info->GetGameCode().GetString(),
                           info->GetDevName().GetString()};
    }();
    return sStrings;
}

}  // namespace

std::int32_t COskelGameLegacy::GetPropertyNumber(FPropertyCode code) {
    switch (code) {
        case Code("appt"): case Code("doct"): return 0x3F3F3F3F;
        case Code("aram"): return 268435456;
        case Code("cfdp"): case Code("cfid"): case Code("cfsu"): case Code("cmou"): case Code("crau"):
        case Code("crpt"): case Code("data"): case Code("dlcd"): case Code("gphn"): case Code("gpls"):
        case Code("idaf"): case Code("idpb"): case Code("isfs"): case Code("rgla"): case Code("rgli"):
        case Code("sdis"): case Code("upda"): case Code("lspu"): case Code("rprm"): case Code("smsc"):
        case Code("sshm"): case Code("xinp"): case Code("xtra"):
            return 1;
        case Code("diab"): return GetDeliveryMethod() == 2 ? 1 : 0;
        case Code("dvid"): return 16;
        case Code("dwnh"): return 600;
        case Code("dwnw"): return 800;
        case Code("erst"): return 1000;
        case Code("lwrp"): return 25;
        case Code("lwrt"): return 3;
        case Code("minv"): return 4194304;
        case Code("molr"): return 0x2200;
        case Code("momm"): return 0x4800;
        case Code("momr"): return 0x9000;
        case Code("mwnh"): return 300;
        case Code("mwnw"): return 400;
        case Code("recv"): return 16777216;
        case Code("rtvr"): return 4194304;
        case Code("spav"): return 2097152;
        case Code("stfe"): return 0xC201;
        case Code("test"): return COskelGameProperties::Get()->GetRegistryInt32(NString("EnableTesterMode"));
        case Code("vclt"): return 256;
        default: return 0;  // 'gkit': no Game Center entitlement
    }
}

const char* COskelGameLegacy::GetPropertyString(FPropertyCode code) {
    switch (code) {
        case Code("adin"): return GetPropertyString(Code("sdcd"));
        case Code("afan"): return "AppFolder";
        case Code("anam"): return GetPropertyString(Code("gfsn"));
        case Code("cllf"): return "";
        case Code("cnam"): return "Company Name";
        case Code("crgt"): return "2015";
        case Code("dbtf"): return ".BuildTag.txt";
        case Code("devn"): return "Oskel";
        case Code("dfan"): case Code("dnam"): return "Data";
        case Code("dvby"): return "GenericUI.DevelopmentByOskel";
        case Code("dvnm"): return Info().devName.c_str();
        case Code("edtn"): return "standard";
        case Code("fgcd"): return "Zirozuri";
        case Code("fnfe"): return "Game Name Email";
        case Code("fnfu"): return "Game Name URL";
        case Code("fust"): return "jq54r2";
        case Code("gcod"): return Info().gameCode.c_str();
        case Code("gfsn"): return Info().fileSystemName.c_str();
        case Code("gfxo"): return "GFxOverrides";
        case Code("gslf"): return "shader_log.txt";
        case Code("lpic"): return "lang";
        case Code("mlbs"): return "mac:Language:";
        case Code("ofla"): return "QDY83F3J3H5W";
        case Code("orpr"): return "Original Publisher";
        case Code("pbby"): return "GenericUI.PublishedByOskel";
        case Code("pnam"): return GetPropertyString(Code("gfsn"));
        case Code("regk"):
            if (mRegistryKey.empty()) {
                const char* company = GetPropertyString(Code("cnam"));
                const char* product = GetPropertyString(Code("pnam"));
                // Kept whole however long: a key cut short would name another key.
                mRegistryKey = std::string("Software\\") + (company ? company : "") + "\\" + (product ? product : "") +
                               "\\Setup";
            }
            return mRegistryKey.c_str();
        case Code("rtdf"): return "OSKEL_RUNTIME_DATA_FOLDER";
        case Code("sdcd"): return GetPropertyString(Code("gfsn"));
        case Code("sfnm"): return "SaveData";
        case Code("swlp"): return "@executable_path/../Resources/libsteam_api.dylib";
        case Code("updg"): return GetPropertyString(Code("fnfu"));
        default: return nullptr;
    }
}

const void* COskelGameLegacy::GetPropertyData(FPropertyCode) { return nullptr; }

void COskelGameLegacy::MigrateProperties(COskelGameProperties& properties) {
    const struct {
        const NString& name;
        FPropertyCode code;
    } pairs[] = {
        {COskelGameProperties::kFPropertyCompanyName, Code("cnam")},
        {COskelGameProperties::kFPropertyProductName, Code("pnam")},
        {COskelGameProperties::kFPropertyAppRegistry, Code("regk")},
    };
    for (const auto& pair : pairs) {
        if (properties.HasProperty(pair.name)) continue;
        const char* text = GetPropertyString(pair.code);
        if (text) properties.SetProperty(pair.name, text);
    }
}

int COskelGameLegacy::GetDeliveryMethod() const { return CProcessUtilities::GetDeliveryMethod(); }

void COskelGameLegacy::SetGameFlag(const NString& name, std::uint32_t value) {
    COskelGameProperties::Get()->SetRegistryValue(name, COskelGameProperties::Value(value));
}
