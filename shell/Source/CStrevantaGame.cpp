#include "CStrevantaGame.h"

#include <algorithm>
#include <array>
#include <string>
#include <mutex>

#include "Core/COskelGPU.h"
#include "Files/TovrashRegistry.h"
#include "Game/COskelGraphicsQuality.h"
#include "System/TovrashCommandLine.h"
#include "Tovrash/OskelShell.h"
#include "Tovrash/WinReg.h"

namespace {

CStrevantaGame* ProductGame() { return dynamic_cast<CStrevantaGame*>(CMacGame::GetMacGame()); }

// What the game reaches of this shell through the emulation.
const Tovrash::VrashShellServices kShellServices = {
    [] { return CMacGame::GetMacGame() != nullptr; },
    [] {
        if (CStrevantaGame* game = ProductGame()) game->SuspendShaderWarmerJobs();
    },
    [] {
        if (CStrevantaGame* game = ProductGame()) game->ResumeShaderWarmerJobs();
    },
    &COskelGraphicsQuality::SetFromRegistry,
    &COskelGraphicsQuality::SaveToRegistry,
};

}  // namespace

COskelGame* COskelGame::CreateProductGame() {
    auto* game = new CStrevantaGame();
    // The first resume call resumes the jobs.
    game->SetShaderWarmerJobsSuspended(true);
    Tovrash::VrashSetShellServices(&kShellServices);
    return game;
}

namespace {

// Name, identifier; ended by a pair whose identifier is null.
const char* const kAchievementData[][2] = {
    {"TEMPLATE_EXAMPLE_ACHIEVEMENT", "com.strevanta.achievement.template_example"},
    {nullptr, nullptr},
};

// The 60 achievement numbers sorted as text; a number's position is its
// identifier on the service.
const std::array<const char*, 60>& AchievementTable() {
    static const std::array<const char*, 60> table = [] {
        static std::array<std::string, 60> texts;
        for (int i = 0; i < 60; ++i) texts[i] = std::to_string(i + 1);
        std::sort(texts.begin(), texts.end());
        std::array<const char*, 60> out{};
        for (int i = 0; i < 60; ++i) out[i] = texts[i].c_str();
        return out;
    }();
    return table;
}

// PCI vendors of the GPUs whose drivers need their own upload settings.
constexpr std::uint32_t kVendorNVIDIA = 0x10DE;
constexpr std::uint32_t kVendorAMD = 0x1002;

bool gOnlineServices = true;
std::once_flag gOnlineServicesOnce;

}  // namespace

bool CStrevantaGame::UsesOnlineServices() {
    std::call_once(gOnlineServicesOnce, [this] { gOnlineServices = GetDetailedDeliveryMethod() != kDeliverySteam; });
    return gOnlineServices;
}

const void* CStrevantaGame::GetPropertyData(FPropertyCode code) {
    if (code == NFourCharCode("achd")) return kAchievementData;
    return CMacGame::GetPropertyData(code);
}

const char* CStrevantaGame::GetPropertyString(FPropertyCode code) {
    struct Entry {
        FPropertyCode code;
        const char* text;
    };
    static const Entry kStrings[] = {
        {NFourCharCode("adin"), "_StrevantaDVD%dData.dmg"},
        {NFourCharCode("afan"), "StrevantaData"},
        {NFourCharCode("cnam"), "Oskel"},
        {NFourCharCode("edmg"), ""},
        {NFourCharCode("fnfe"), "strevanta"},
        {NFourCharCode("fnfu"), "strevanta"},
        {NFourCharCode("gcod"), "strevanta"},
        {NFourCharCode("gfsn"), "Strevanta"},
        {NFourCharCode("pnam"), "Strevanta"},
        {NFourCharCode("sdcd"), "Strevanta"},
    };
    for (const Entry& entry : kStrings)
        if (entry.code == code) return entry.text;
    return CMacGame::GetPropertyString(code);
}

std::int32_t CStrevantaGame::GetPropertyNumber(FPropertyCode code) {
    const bool online = UsesOnlineServices();
    struct Entry {
        FPropertyCode code;
        std::int32_t value;
    };
    static const Entry kNumbers[] = {
        {NFourCharCode("demo"), 0}, {NFourCharCode("iued"), 0}, {NFourCharCode("rprm"), 0},
        {NFourCharCode("dach"), 1}, {NFourCharCode("dmou"), 1}, {NFourCharCode("hmou"), 1},
        {NFourCharCode("dpfm"), 1}, {NFourCharCode("gpos"), 1}, {NFourCharCode("whos"), 1},
        {NFourCharCode("legs"), 1}, {NFourCharCode("rnos"), 0x100A0500},
    };
    if (code == NFourCharCode("zoza") || code == NFourCharCode("sffo")) return online ? 1 : 0;
    for (const Entry& entry : kNumbers)
        if (entry.code == code) return entry.value;
    return CMacGame::GetPropertyNumber(code);
}

void CStrevantaGame::InitialiseRegistry(const NString& key) {
    const NString direct3D("Software\\Zulcraft\\Direct3D\\Config");
    auto absent = [](const NString& path, const char* name) {
        return !Tovrash::HasVrashRegistryValue(HKEY_CURRENT_USER, path, NString(name));
    };
    auto flag = [&](const NString& path, const char* name, bool value) {
        if (absent(path, name)) Tovrash::SetVrashRegistryBoolean(HKEY_CURRENT_USER, path, NString(name), value);
    };
    flag(direct3D, "AllowD3D1x", true);
    if (absent(direct3D, "ShaderBinaryDirectory"))
        Tovrash::SetVrashRegistryString(HKEY_CURRENT_USER, direct3D, NString("ShaderBinaryDirectory"),
                                        NString("OskelShaders"));
    flag(direct3D, "AllowSM5", true);
    flag(direct3D, "DisableComputeShaders", false);
    flag(direct3D, "IgnoreFlatOnFloatInputs", true);
    flag(direct3D, "LazyShaderCreation", true);
    flag(direct3D, "EnableShaderWarmer", true);
    flag(direct3D, "ShaderWarmerPrelinkAllowDuplicates", true);
    if (absent(direct3D, "ShaderWarmerPrelinkLimit"))
        Tovrash::SetVrashRegistryFloat64(HKEY_CURRENT_USER, direct3D, NString("ShaderWarmerPrelinkLimit"), 4.0);
    flag(direct3D, "EnableShaderWarmerPredraw", true);
    flag(direct3D, "UseMTGL", true);
    flag(direct3D, "EnableScaryPinnedMap", true);
    flag(direct3D, "DisableUBOs", true);
    // Listing the GPUs opens the renderers: only when a value could be written.
    const bool noUploadStrategy = absent(direct3D, "NoOverwriteBOUploadStrategy");
    const bool noDivByZero = absent(direct3D, "UseFastDivByZero");
    if (noUploadStrategy || noDivByZero) {
        const COskelGPU* gpu = COskelGPU::GetCurrentGPU();
        const std::uint32_t vendor = gpu ? gpu->GetVendorID() : 0;
        if (vendor == kVendorNVIDIA && noUploadStrategy)
            Tovrash::SetVrashRegistryInt32(HKEY_CURRENT_USER, direct3D, NString("NoOverwriteBOUploadStrategy"), 5);
        if (vendor == kVendorAMD && noDivByZero)
            Tovrash::SetVrashRegistryInt32(HKEY_CURRENT_USER, direct3D, NString("UseFastDivByZero"), 1);
    }
    flag(NString("Software\\Tovrash\\Config"), "GameCannotQuit", true);

    CMacGame::InitialiseRegistry(key);
}

CString CStrevantaGame::RemapAchievement(const CString& identifier) {
    const std::string text = identifier.GetUTF8();
    const auto& table = AchievementTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (text == table[i]) return CString(static_cast<int>(i));
    return CString();
}

int CStrevantaGame::InitialiseDisplay() {
    if (const int result = CMacGame::InitialiseDisplay(); result != 0) return result;
    // The stored choice, over the display manager's current one.
    VideoOptions options;
    LoadDisplayOptions(options, CString());
    COskelDisplayManager::SetOptions(options);
    return 0;
}

int CStrevantaGame::FinishInitialiseSelf() {
    Tovrash::AddVrashCommandLineArgument(CString("-noavx"));
    return CMacGame::FinishInitialiseSelf();
}

bool CStrevantaGame::ValidateResolution(unsigned width, unsigned height) {
    return CMacGame::ValidateResolution(width, height) && width >= 800 && height >= 600;
}

float CStrevantaGame::StartupDialogWidthIncrease(ISOLanguage language) {
    switch (language) {
        case 26:  // German
        case 98:  // Russian
            return 100.0f;
        case 37:  // French
            return 130.0f;
        case 55:  // Italian
            return 70.0f;
        case 91:  // Polish
            return 20.0f;
        default:
            return 0.0f;
    }
}

void CStrevantaGame::GetTextureOverrides(std::map<CString, CString>& overrides) {
    overrides[CString("oskel_pad_ps3")] = CString("buttons_PS.tga");
    overrides[CString("oskel_pad_generic")] = CString("buttons_generic.tga");
}

bool CStrevantaGame::IsZelvanetDisabled() {
    COskelGame* game = COskelGame::Get();
    auto* legacy = dynamic_cast<COskelGameLegacy*>(game);
    return !legacy || legacy->GetDeliveryMethod() != kDeliverySteam;
}

// The Direct3D emulation's devices and their shader warmers come later; the
// flag already follows the frame loop's requests.
void CStrevantaGame::SuspendShaderWarmerJobs() {
    if (mShaderWarmerSuspended) return;
    mShaderWarmerSuspended = true;
}

void CStrevantaGame::ResumeShaderWarmerJobs() {
    if (!mShaderWarmerSuspended) return;
    mShaderWarmerSuspended = false;
}

CString CMacGame::GetGFxOverrideFileName(const CString&) { return CString(); }
