#include "Game/CSteamUtilities.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <sstream>
#include <string>

#include "Application/COskelInfo.h"
#include "Carbon/Files/CFileUtilities.h"
#include "Debugging/OskelLog.h"
#include "Game/CLanguageSupportManager.h"
#include "Internet/CSocialManager.h"
#include "Linker/GlimLinker.h"
#include "System/COskelLocation.h"
#include "Threads/CProcessUtilities.h"

// Glimstrand's own linkers (its API header clashes with this unit's records).
void glim_init();
GlimLinkage_t glim_set_linkage(GlimLinkage_t kind);

namespace {

// ---- the shim's least form: linkage, settings and callbacks kept here ----

class LinkageLinker : public GlimLinkerStubs {
public:
    explicit LinkageLinker(GlimLinkage_t kind) : mKind(kind) {}
    GlimLinkage_t GetLinkageType() override { return mKind; }

private:
    GlimLinkage_t mKind;
};

std::atomic<GlimLinkage_t> gLinkage{0};
void* gSteamLibrary = nullptr;
GlimGameSettings_t gSettings{};
bool gSettingsApplied = false;
std::atomic<bool> gOverlayActive{false};

GlimLinker* LinkerFor(GlimLinkage_t kind) {
    static LinkageLinker sLinkers[] = {LinkageLinker(0), LinkageLinker(1), LinkageLinker(2), LinkageLinker(3)};
    return kind >= 0 && kind <= 3 ? &sLinkers[kind] : nullptr;
}

// Kinds 1 and 2 are always built in; 3 only for a build delivered through Steam.
GlimLinkage_t SetLinkage(GlimLinkage_t kind) {
    const bool allowed = kind == 1 || kind == 2 || (kind == 3 && CProcessUtilities::GetDeliveryMethod() == 6);
    const GlimLinkage_t inForce = allowed ? kind : 0;
    gLinkage = inForce;
    if (inForce == 1 || inForce == 2) {
        // The built-in services: their linkers hold the callback registry
        // that the shell's own callbacks (the quit's 704) are queued on.
        glim_init();
        glim_set_linkage(inForce);
    } else {
        GlimLinker::sCurrent = inForce ? LinkerFor(inForce) : nullptr;
    }
    return inForce;
}

bool LoadSteamLibrary(const char* path) {
    std::string resolved = path;
    const std::string prefix = "@executable_path";
    if (resolved.compare(0, prefix.size(), prefix) == 0) {
        std::string program = CFileUtilities::GetProgramBinary().GetUTF8();
        const std::size_t slash = program.rfind('/');
        resolved = (slash == std::string::npos ? std::string(".") : program.substr(0, slash)) +
                   resolved.substr(prefix.size());
    }
    if (!gSteamLibrary) gSteamLibrary = dlopen(resolved.c_str(), RTLD_NOW | RTLD_LOCAL);
    return gSteamLibrary != nullptr;
}

// The written screenshot, for the shim's caller to take.
std::size_t gLastScreenshotSize = 0;

void WriteScreenshot(const void*, std::size_t size, std::uint32_t, std::uint32_t) { gLastScreenshotSize = size; }

}  // namespace

std::size_t CSteamUtilities::GetLastWrittenScreenshotSize() { return gLastScreenshotSize; }

namespace {

struct SteamLanguage {
    const char* name;
    const char* code;
};

const SteamLanguage kSteamLanguages[] = {
    {"english", "en_US"},  {"german", "de"},     {"french", "fr"},     {"italian", "it"},     {"koreana", "ko"},
    {"spanish", "es"},     {"spanish", "es_MX"}, {"spanish", "es_VE"}, {"schinese", "zh_CN"}, {"tchinese", "zh_TW"},
    {"russian", "ru"},     {"thai", "th"},       {"japanese", "ja"},   {"portuguese", "pt"},  {"polish", "pl"},
    {"danish", "da"},      {"dutch", "nl"},      {"finnish", "fi"},    {"norwegian", "no"},   {"swedish", "sv"},
    {"hungarian", "hu"},   {"czech", "cz"},      {"romanian", "ro"},   {"turkish", "tr"},     {"brazilian", "pt_BR"},
    {"Bulgarian", "bg"},
};

ISOLanguage LanguageOf(const char* code) {
    return COskelLanguage::GetISOCodeFromISOCharacterCode(CString(code, -2, kCFStringEncodingUTF8));
}

// A whole unsigned 32-bit number: decimal, or, when that reads 0, hexadecimal
// with or without "0x". Text that is no number, or a number beyond 32 bits,
// gives 0 so that the next source is asked.
std::uint32_t ParseAppId(std::string text, bool allowHex) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.back())) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && isSpace(text[start])) ++start;
    text = text.substr(start);
    if (text.empty()) return 0;
    const auto parse = [](const std::string& digits, int base) -> std::uint32_t {
        if (digits.empty() || digits[0] == '-' || digits[0] == '+') return 0;
        errno = 0;
        char* end = nullptr;
        const unsigned long long value = std::strtoull(digits.c_str(), &end, base);
        if (errno != 0 || *end != '\0' || value > std::numeric_limits<std::uint32_t>::max()) return 0;
        return static_cast<std::uint32_t>(value);
    };
    const std::uint32_t decimal = parse(text, 10);
    if (decimal != 0 || !allowHex) return decimal;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return parse(text.substr(2), 16);
    return parse(text, 16);
}

}  // namespace

bool CSteamUtilities::InitLinkage(GlimLinkage_t kind) {
    const GlimLinkage_t inForce = SetLinkage(kind);
    if (inForce == 3) return InitRealSteam();
    return inForce == kind;
}

bool CSteamUtilities::InitRealSteam() {
    const bool linked = SetLinkage(3) == 3;
    const bool loaded = linked && LoadSteamLibrary("@executable_path/../Frameworks/libsteam_api.dylib");
    bool started = false;
    if (loaded) {
        using InitFunction = bool (*)();
        if (auto init = reinterpret_cast<InitFunction>(dlsym(gSteamLibrary, "SteamAPI_Init"))) started = init();
    }
    COskelLocation::Get().RegisterLocationProvider(&SteamLocationProvider);
    return started;
}

bool CSteamUtilities::InitFakeSettings(const SteamUtilitiesInit_t& init) {
    if (gLinkage == 3) return true;
    return ApplyGlimSettings(init);
}

bool CSteamUtilities::ApplyGlimSettings(const SteamUtilitiesInit_t& init) {
    GlimGameSettings_t settings{};
    settings.languages[0] = "english";
    settings.languages[1] = "english";
    settings.appId = GetAppId();
    settings.languages[0] = GetSteamLanguageName(init.language);
    std::size_t next = 1;
    for (ISOLanguage language : CLanguageSupportManager::GetInstance()->GetAllLanguages()) {
        if (next > 25) break;  // slots 2 to 26
        settings.languages[next++] = GetSteamLanguageName(language);
    }
    settings.achievementData = init.achievementData;
    if (gLinkage != 1 && gLinkage != 2) return false;
    gSettings = settings;
    gSettingsApplied = true;
    return true;
}

const GlimGameSettings_t* CSteamUtilities::GetAppliedSettings() { return gSettingsApplied ? &gSettings : nullptr; }

void CSteamUtilities::ShutdownGlimstrand() {
    gLinkage = 0;
    GlimLinker::sCurrent = nullptr;
    gSettingsApplied = false;
}

GlimLinkage_t CSteamUtilities::GetLinkage() { return gLinkage; }

std::uint32_t CSteamUtilities::GetAppIdFromTxtFile() {
    const std::string program = CFileUtilities::GetProgramBinary().GetUTF8();
    const std::size_t slash = program.rfind('/');
    if (slash == std::string::npos) return 0;
    std::ifstream in(program.substr(0, slash) + "/steam_appid.txt", std::ios::binary);
    if (!in) return 0;
    std::ostringstream text;
    text << in.rdbuf();
    return ParseAppId(text.str(), true);
}

std::uint32_t CSteamUtilities::GetAppId() {
    if (const char* variable = std::getenv("SteamAppId")) {
        const std::uint32_t id = ParseAppId(variable, false);
        if (id != 0) return id;
    }
    if (const std::uint32_t id = GetAppIdFromTxtFile()) return id;
    return ParseAppId(COskelInfo::Get()->GetAppID().GetString(), true);
}

std::uint32_t CSteamUtilities::GetAccountId() { return 0; }  // no Steam user without the client

ISOLanguage CSteamUtilities::GetCurrentISOLanguage() {
    return GetISOLanguageForSteamName(nullptr);  // the client names no language without its library
}

NString CSteamUtilities::GetUserDataFolder() { return NString(); }

bool CSteamUtilities::IsLaunchedFromBigPicture() {
    if (CProcessUtilities::GetDeliveryMethod() != 6 || gLinkage != 3) return false;
    const char* tenfoot = std::getenv("SteamTenfoot");
    return tenfoot && std::strcmp(tenfoot, "1") == 0;
}

bool CSteamUtilities::IsOverlayActivated() {
    return CProcessUtilities::GetDeliveryMethod() == 6 && gLinkage == 3 && gOverlayActive;
}

bool CSteamUtilities::SteamLocationProvider(NString& country) {
    const char* code = nullptr;  // the client's answer; none without its library
    if (!code || !*code) return false;
    country = NString(code);
    return true;
}

void CSteamUtilities::CallbackGameOverlayActivated(const GlimGameOverlayActivated_t* event) {
    if (!event) return;
    gOverlayActive = event->active != 0;
    // 'So00' opened, 'So01' closed; without a social manager nobody listens.
    if (CSocialManager* social = CSocialManager::GetSocialManager())
        social->GetBroadcaster().BroadcastMessage(gOverlayActive ? 0x536F3030 : 0x536F3031, nullptr);
}

void CSteamUtilities::CallbackScreenshotRequested() {
    // The GPU device takes no screenshot yet: nothing reaches the receiver.
}

bool CSteamUtilities::CallbackSaveScreenshot(const SteamScreenshotImage_t& image) {
    // 64-bit arithmetic: width × height × 3 overflows 32 bits for large images.
    const std::uint64_t rowBytes = std::uint64_t(image.width) * 3;
    const std::uint64_t size = rowBytes * image.height;
    if (image.width == 0 || image.height == 0 || !image.pixels || image.bytesPerRow < rowBytes) return false;
    if (image.height != 0 && size / image.height != rowBytes) return false;
    if (size > std::numeric_limits<std::size_t>::max() || size > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return false;
    std::uint8_t* buffer = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)];
    if (!buffer) {
        COskelLog::GetDebugLog()->Log(0, kLogPriorityWarning, __FILE__, __func__, __LINE__,
                                      "screenshot of %u x %u skipped: no memory", image.width, image.height);
        return false;
    }
    for (std::uint32_t row = 0; row < image.height; ++row)
        std::memcpy(buffer + row * rowBytes, image.pixels + row * image.bytesPerRow, static_cast<std::size_t>(rowBytes));
    WriteScreenshot(buffer, static_cast<std::size_t>(size), image.width, image.height);
    delete[] buffer;
    return true;
}

const char* CSteamUtilities::GetSteamLanguageName(ISOLanguage language) {
    for (const SteamLanguage& row : kSteamLanguages)
        if (LanguageOf(row.code) == language) return row.name;
    return nullptr;
}

ISOLanguage CSteamUtilities::GetISOLanguageForSteamName(const char* name) {
    if (name)
        for (const SteamLanguage& row : kSteamLanguages)
            if (std::strcmp(row.name, name) == 0) return LanguageOf(row.code);
    return 1;  // en_US
}
