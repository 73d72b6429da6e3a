#include "CoreFoundation/CFTimeZone.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "CFTimeZoneInternal.h"
#include "CoreFoundation/CFRuntime.h"

namespace {

struct ZoneData {
    std::shared_ptr<const cftz::Zone> zone;
    CFStringRef name = nullptr;
};

}  // namespace

struct __CFTimeZone {
    CFRuntimeBase base;
    ZoneData* data;
};

namespace {

void ZoneFinalize(CFTypeRef cf) {
    auto* tz = static_cast<__CFTimeZone*>(const_cast<void*>(cf));
    if (!tz->data) return;
    if (tz->data->name) CFRelease(tz->data->name);
    delete tz->data;
    tz->data = nullptr;
}

Boolean ZoneEqual(CFTypeRef a, CFTypeRef b) {
    const ZoneData* x = static_cast<const __CFTimeZone*>(a)->data;
    const ZoneData* y = static_cast<const __CFTimeZone*>(b)->data;
    if (!CFEqual(x->name, y->name)) return false;
    return x->zone == y->zone || (!x->zone->RawData().empty() && x->zone->RawData() == y->zone->RawData());
}

CFHashCode ZoneHash(CFTypeRef cf) { return CFHash(static_cast<const __CFTimeZone*>(cf)->data->name); }

CFStringRef ZoneDescription(CFTypeRef cf) {
    return CFStringCreateCopy(nullptr, static_cast<const __CFTimeZone*>(cf)->data->name);
}

const CFRuntimeClass kZoneClass = {"CFTimeZone", ZoneFinalize, ZoneEqual, ZoneHash, ZoneDescription};

CFTimeZoneRef MakeZone(CFAllocatorRef allocator, std::shared_ptr<const cftz::Zone> zone, const std::string& name) {
    if (!zone) return nullptr;
    auto* data = new (std::nothrow) ZoneData;
    if (!data) return nullptr;
    data->zone = std::move(zone);
    data->name = cftz::CreateUtf8String(allocator, name);
    auto* tz = static_cast<__CFTimeZone*>(const_cast<void*>(_CFRuntimeCreateInstance(
        allocator, CFTimeZoneGetTypeID(), sizeof(__CFTimeZone) - sizeof(CFRuntimeBase))));
    if (!tz || !data->name) {
        if (data->name) CFRelease(data->name);
        delete data;
        if (tz) CFRelease(tz);
        return nullptr;
    }
    tz->data = data;
    return tz;
}

// "GMT", "GMT+0100" and the like, as the fixed zones name themselves.
std::string FixedName(std::int32_t utoff) {
    if (utoff == 0) return "GMT";
    const int a = utoff < 0 ? -utoff : utoff;
    char buf[32];
    if (a % 60 != 0)
        std::snprintf(buf, sizeof buf, "GMT%c%02d%02d%02d", utoff < 0 ? '-' : '+', a / 3600, a % 3600 / 60, a % 60);
    else
        std::snprintf(buf, sizeof buf, "GMT%c%02d%02d", utoff < 0 ? '-' : '+', a / 3600, a % 3600 / 60);
    return buf;
}

// "GMT+h", "GMT+hh", "GMT+hhmm", "GMT+hh:mm" (also "UTC…"); false otherwise.
bool ParseGMTOffset(const std::string& name, std::int32_t& utoff) {
    if (name.size() < 4 || (name.compare(0, 3, "GMT") != 0 && name.compare(0, 3, "UTC") != 0)) return false;
    const char sign = name[3];
    if (sign != '+' && sign != '-') return false;
    std::string digits;
    for (std::size_t i = 4; i < name.size(); ++i) {
        if (name[i] == ':' && i == 6 && digits.size() == 2) continue;
        if (name[i] < '0' || name[i] > '9') return false;
        digits += name[i];
    }
    int hours = 0, minutes = 0;
    if (digits.size() == 1 || digits.size() == 2) hours = std::stoi(digits);
    else if (digits.size() == 4) {
        hours = std::stoi(digits.substr(0, 2));
        minutes = std::stoi(digits.substr(2));
    } else
        return false;
    if (hours > 18 || minutes > 59) return false;
    utoff = (sign == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    return true;
}

// The abbreviations a caller may name a zone by, and the zone each stands for.
const char* ZoneForAbbreviation(const std::string& abbrev) {
    static const struct { const char* abbrev; const char* zone; } kTable[] = {
        {"ADT", "America/Halifax"},   {"AKDT", "America/Juneau"},     {"AKST", "America/Juneau"},
        {"AST", "America/Halifax"},   {"BST", "Europe/London"},       {"CDT", "America/Chicago"},
        {"CEST", "Europe/Paris"},     {"CET", "Europe/Paris"},        {"CST", "America/Chicago"},
        {"EDT", "America/New_York"},  {"EEST", "Europe/Athens"},      {"EET", "Europe/Athens"},
        {"EST", "America/New_York"},  {"GMT", "GMT"},                 {"HKT", "Asia/Hong_Kong"},
        {"HST", "Pacific/Honolulu"},  {"IST", "Asia/Kolkata"},        {"JST", "Asia/Tokyo"},
        {"KST", "Asia/Seoul"},        {"MDT", "America/Denver"},      {"MSK", "Europe/Moscow"},
        {"MST", "America/Denver"},    {"NZDT", "Pacific/Auckland"},   {"NZST", "Pacific/Auckland"},
        {"PDT", "America/Los_Angeles"}, {"PST", "America/Los_Angeles"}, {"UTC", "UTC"},
        {"WEST", "Europe/Lisbon"},    {"WET", "Europe/Lisbon"},
    };
    for (const auto& e : kTable)
        if (abbrev == e.abbrev) return e.zone;
    return nullptr;
}

std::mutex gLock;
CFTimeZoneRef gSystem = nullptr;
CFTimeZoneRef gDefault = nullptr;  // null: follow the system zone

CFTimeZoneRef LoadSystemZone() {
    std::string name;
    auto zone = cftz::LoadSystem(name);
    return MakeZone(nullptr, std::move(zone), name);
}

}  // namespace

namespace cftz {

const Zone& ZoneOf(CFTimeZoneRef tz) {
    static const std::shared_ptr<const Zone> kGMT = Zone::Fixed(0, "GMT");
    return tz && tz->data && tz->data->zone ? *tz->data->zone : *kGMT;
}

std::string Utf8Of(CFStringRef s) {
    if (!s) return std::string();
    const CFIndex length = CFStringGetLength(s);
    const CFIndex size = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8) + 1;
    std::string out(static_cast<std::size_t>(size), '\0');
    if (!CFStringGetCString(s, out.data(), size, kCFStringEncodingUTF8)) return std::string();
    out.resize(std::strlen(out.c_str()));
    return out;
}

CFStringRef CreateUtf8String(CFAllocatorRef allocator, const std::string& text) {
    return CFStringCreateWithBytes(allocator, reinterpret_cast<const UInt8*>(text.data()),
                                   static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
}

}  // namespace cftz

CFTypeID CFTimeZoneGetTypeID(void) {
    static const CFTypeID id = _CFRuntimeRegisterClass(&kZoneClass);
    return id;
}

CFTimeZoneRef CFTimeZoneCopySystem(void) {
    std::lock_guard<std::mutex> lock(gLock);
    if (!gSystem) gSystem = LoadSystemZone();
    return gSystem ? static_cast<CFTimeZoneRef>(CFRetain(gSystem)) : nullptr;
}

void CFTimeZoneResetSystem(void) {
    std::lock_guard<std::mutex> lock(gLock);
    if (gSystem) CFRelease(gSystem);
    gSystem = nullptr;
}

CFTimeZoneRef CFTimeZoneCopyDefault(void) {
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (gDefault) return static_cast<CFTimeZoneRef>(CFRetain(gDefault));
    }
    return CFTimeZoneCopySystem();
}

void CFTimeZoneSetDefault(CFTimeZoneRef tz) {
    if (tz) CFRetain(tz);
    std::lock_guard<std::mutex> lock(gLock);
    if (gDefault) CFRelease(gDefault);
    gDefault = tz;
}

CFTimeZoneRef CFTimeZoneCreateWithName(CFAllocatorRef allocator, CFStringRef name, Boolean tryAbbrev) {
    std::string text = cftz::Utf8Of(name);
    if (text.empty()) return nullptr;
    if (tryAbbrev) {
        if (const char* mapped = ZoneForAbbreviation(text)) {
            if (auto zone = cftz::LoadNamed(mapped)) return MakeZone(allocator, std::move(zone), mapped);
        }
    }
    if (auto zone = cftz::LoadNamed(text)) return MakeZone(allocator, std::move(zone), text);
    if (text == "GMT" || text == "UTC") return MakeZone(allocator, cftz::Zone::Fixed(0, text), text);
    std::int32_t utoff;
    if (ParseGMTOffset(text, utoff)) return MakeZone(allocator, cftz::Zone::Fixed(utoff, FixedName(utoff)), FixedName(utoff));
    return nullptr;
}

CFTimeZoneRef CFTimeZoneCreateWithTimeIntervalFromGMT(CFAllocatorRef allocator, CFTimeInterval ti) {
    if (!(ti >= -18 * 3600.0 && ti <= 18 * 3600.0) || ti != std::floor(ti)) return nullptr;
    const auto utoff = static_cast<std::int32_t>(ti);
    return MakeZone(allocator, cftz::Zone::Fixed(utoff, FixedName(utoff)), FixedName(utoff));
}

CFStringRef CFTimeZoneGetName(CFTimeZoneRef tz) { return tz && tz->data ? tz->data->name : nullptr; }

CFTimeInterval CFTimeZoneGetSecondsFromGMT(CFTimeZoneRef tz, CFAbsoluteTime at) {
    return cftz::ZoneOf(tz).At(cftz::UnixSeconds(at)).utoff;
}

CFStringRef CFTimeZoneCopyAbbreviation(CFTimeZoneRef tz, CFAbsoluteTime at) {
    if (!tz) return nullptr;
    return cftz::CreateUtf8String(nullptr, cftz::ZoneOf(tz).At(cftz::UnixSeconds(at)).abbrev);
}

Boolean CFTimeZoneIsDaylightSavingTime(CFTimeZoneRef tz, CFAbsoluteTime at) {
    return cftz::ZoneOf(tz).At(cftz::UnixSeconds(at)).isdst;
}

CFTimeInterval CFTimeZoneGetDaylightSavingTimeOffset(CFTimeZoneRef tz, CFAbsoluteTime at) {
    return cftz::ZoneOf(tz).DaylightSavingOffset(cftz::UnixSeconds(at));
}

CFAbsoluteTime CFTimeZoneGetNextDaylightSavingTimeTransition(CFTimeZoneRef tz, CFAbsoluteTime at) {
    auto next = cftz::ZoneOf(tz).NextTransition(cftz::UnixSeconds(at));
    return next ? static_cast<double>(*next - cftz::kUnixToAbsolute) : 0.0;
}
