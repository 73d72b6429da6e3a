#include "CFTimeZoneRules.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <unistd.h>

namespace cftz {

// ---- calendar ----------------------------------------------------------------

// Days since 1970-01-01 (H. Hinnant's civil-date algorithm).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (m + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = yoe + era * 400 + (month <= 2);
}

bool IsLeapYear(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(std::int64_t y, int m) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[(m - 1) % 12];
}

// ---- POSIX TZ rules ----------------------------------------------------------

namespace {

struct Cursor {
    std::string_view s;
    std::size_t i = 0;
    bool AtEnd() const { return i >= s.size(); }
    char Peek() const { return AtEnd() ? '\0' : s[i]; }
    bool Eat(char c) {
        if (Peek() != c) return false;
        ++i;
        return true;
    }
    bool Number(int& out, int maxValue) {
        std::size_t start = i;
        long v = 0;
        while (!AtEnd() && s[i] >= '0' && s[i] <= '9') {
            v = v * 10 + (s[i] - '0');
            if (v > maxValue) return false;
            ++i;
        }
        out = static_cast<int>(v);
        return i > start;
    }
};

bool ParseName(Cursor& c, std::string& out) {
    if (c.Eat('<')) {
        std::size_t start = c.i;
        while (!c.AtEnd() && c.Peek() != '>') ++c.i;
        if (c.AtEnd()) return false;
        out.assign(c.s.substr(start, c.i - start));
        ++c.i;
        return out.size() >= 3;
    }
    std::size_t start = c.i;
    while (!c.AtEnd() && ((c.Peek() >= 'A' && c.Peek() <= 'Z') || (c.Peek() >= 'a' && c.Peek() <= 'z'))) ++c.i;
    out.assign(c.s.substr(start, c.i - start));
    return out.size() >= 3;
}

// [+-]hh[:mm[:ss]] as seconds; hours up to maxHours.
bool ParseHMS(Cursor& c, std::int32_t& out, int maxHours) {
    int sign = 1;
    if (c.Eat('-')) sign = -1;
    else c.Eat('+');
    int h = 0, m = 0, s = 0;
    if (!c.Number(h, maxHours)) return false;
    if (c.Eat(':')) {
        if (!c.Number(m, 59)) return false;
        if (c.Eat(':') && !c.Number(s, 59)) return false;
    }
    out = sign * (h * 3600 + m * 60 + s);
    return true;
}

bool ParseDate(Cursor& c, PosixRule::Date& d) {
    if (c.Eat('J')) {
        d.kind = 'J';
        return c.Number(d.n, 365) && d.n >= 1;
    }
    if (c.Eat('M')) {
        d.kind = 'M';
        return c.Number(d.month, 12) && d.month >= 1 && c.Eat('.') && c.Number(d.week, 5) && d.week >= 1 &&
               c.Eat('.') && c.Number(d.weekday, 6);
    }
    d.kind = 'N';
    return c.Number(d.n, 365);
}

// Day of the year (0-based) on which a rule date falls.
int DayOfYear(const PosixRule::Date& d, std::int64_t year) {
    const bool leap = IsLeapYear(year);
    if (d.kind == 'J') return d.n - 1 + (leap && d.n >= 60 ? 1 : 0);
    if (d.kind == 'N') return std::min(d.n, leap ? 365 : 364);
    const std::int64_t first = DaysFromCivil(year, d.month, 1);
    const int firstWeekday = static_cast<int>(((first % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
    int day = 1 + (d.weekday - firstWeekday + 7) % 7 + (d.week - 1) * 7;
    while (day > DaysInMonth(year, d.month)) day -= 7;
    return static_cast<int>(DaysFromCivil(year, d.month, day) - DaysFromCivil(year, 1, 1));
}

}  // namespace

std::optional<PosixRule> PosixRule::Parse(std::string_view text) {
    Cursor c{text};
    PosixRule r;
    std::int32_t west = 0;
    if (!ParseName(c, r.stdName) || !ParseHMS(c, west, 24)) return std::nullopt;
    r.stdOff = -west;
    r.dstOff = r.stdOff;
    if (c.AtEnd()) return r;
    if (!ParseName(c, r.dstName)) return std::nullopt;
    r.hasDst = true;
    r.dstOff = r.stdOff + 3600;
    if (!c.AtEnd() && c.Peek() != ',') {
        if (!ParseHMS(c, west, 24)) return std::nullopt;
        r.dstOff = -west;
    }
    if (c.AtEnd()) {
        // No rule given: the US rule, as glibc assumes.
        r.start = Date{'M', 0, 3, 2, 0};
        r.end = Date{'M', 0, 11, 1, 0};
        return r;
    }
    if (!c.Eat(',') || !ParseDate(c, r.start)) return std::nullopt;
    if (c.Eat('/') && !ParseHMS(c, r.startTime, 167)) return std::nullopt;
    if (!c.Eat(',') || !ParseDate(c, r.end)) return std::nullopt;
    if (c.Eat('/') && !ParseHMS(c, r.endTime, 167)) return std::nullopt;
    if (!c.AtEnd()) return std::nullopt;
    return r;
}

void PosixRule::YearTransitions(std::int64_t year, std::int64_t& dstStart, std::int64_t& dstEnd) const {
    const std::int64_t jan1 = DaysFromCivil(year, 1, 1) * 86400;
    dstStart = jan1 + std::int64_t(DayOfYear(start, year)) * 86400 + startTime - stdOff;
    dstEnd = jan1 + std::int64_t(DayOfYear(end, year)) * 86400 + endTime - dstOff;
}

Period PosixRule::At(std::int64_t t) const {
    if (!hasDst) return Period{stdOff, false, stdName};
    std::int64_t year;
    int month, day;
    CivilFromDays(FloorDiv(t + stdOff, 86400), year, month, day);
    std::int64_t s, e;
    YearTransitions(year, s, e);
    bool dst = s < e ? (t >= s && t < e) : !(t >= e && t < s);
    return dst ? Period{dstOff, true, dstName} : Period{stdOff, false, stdName};
}

// ---- TZif files --------------------------------------------------------------

namespace {

struct Reader {
    std::string_view b;
    std::size_t i = 0;
    bool Has(std::size_t n) const { return n <= b.size() - i; }
    std::int64_t Be(int bytes) {
        std::uint64_t v = 0;
        for (int k = 0; k < bytes; ++k) v = (v << 8) | static_cast<unsigned char>(b[i + k]);
        i += bytes;
        if (bytes == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        return static_cast<std::int64_t>(v);
    }
};

struct Header {
    char version = 0;
    std::uint32_t isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt;
};

bool ReadHeader(Reader& r, Header& h) {
    if (!r.Has(44) || r.b.compare(r.i, 4, "TZif") != 0) return false;
    h.version = r.b[r.i + 4];
    r.i += 20;
    h.isutcnt = static_cast<std::uint32_t>(r.Be(4));
    h.isstdcnt = static_cast<std::uint32_t>(r.Be(4));
    h.leapcnt = static_cast<std::uint32_t>(r.Be(4));
    h.timecnt = static_cast<std::uint32_t>(r.Be(4));
    h.typecnt = static_cast<std::uint32_t>(r.Be(4));
    h.charcnt = static_cast<std::uint32_t>(r.Be(4));
    // Counts far beyond any real zone mean a damaged file.
    return h.typecnt >= 1 && h.typecnt <= 256 && h.timecnt < 100000 && h.charcnt < 100000 &&
           h.leapcnt < 100000 && (h.isutcnt == 0 || h.isutcnt == h.typecnt) &&
           (h.isstdcnt == 0 || h.isstdcnt == h.typecnt);
}

std::size_t BlockSize(const Header& h, int timeBytes) {
    return std::size_t(h.timecnt) * timeBytes + h.timecnt + std::size_t(h.typecnt) * 6 + h.charcnt +
           std::size_t(h.leapcnt) * (timeBytes + 4) + h.isstdcnt + h.isutcnt;
}

}  // namespace

std::shared_ptr<const Zone> Zone::FromTZif(std::string_view bytes) {
    Reader r{bytes};
    Header h;
    if (!ReadHeader(r, h)) return nullptr;
    int timeBytes = 4;
    if (h.version >= '2') {
        // Skip the 32-bit block; the 64-bit one follows with its own header.
        if (!r.Has(BlockSize(h, 4))) return nullptr;
        r.i += BlockSize(h, 4);
        if (!ReadHeader(r, h)) return nullptr;
        timeBytes = 8;
    }
    if (!r.Has(BlockSize(h, timeBytes))) return nullptr;

    auto zone = std::make_shared<Zone>();
    zone->mTimes.reserve(h.timecnt);
    for (std::uint32_t k = 0; k < h.timecnt; ++k) {
        std::int64_t t = r.Be(timeBytes);
        if (k > 0 && t <= zone->mTimes.back()) return nullptr;
        zone->mTimes.push_back(t);
    }
    for (std::uint32_t k = 0; k < h.timecnt; ++k) {
        std::uint8_t idx = static_cast<std::uint8_t>(r.b[r.i++]);
        if (idx >= h.typecnt) return nullptr;
        zone->mTypeOf.push_back(idx);
    }
    struct RawType { std::int32_t off; bool dst; std::uint8_t desig; };
    std::vector<RawType> raw;
    for (std::uint32_t k = 0; k < h.typecnt; ++k) {
        RawType t;
        t.off = static_cast<std::int32_t>(r.Be(4));
        t.dst = r.b[r.i++] != 0;
        t.desig = static_cast<std::uint8_t>(r.b[r.i++]);
        if (t.off < -25 * 3600 || t.off > 26 * 3600 || t.desig >= h.charcnt) return nullptr;
        raw.push_back(t);
    }
    std::string_view chars = r.b.substr(r.i, h.charcnt);
    r.i += h.charcnt;
    for (const RawType& t : raw) {
        std::string_view rest = chars.substr(t.desig);
        zone->mTypes.push_back(Period{t.off, t.dst, std::string(rest.substr(0, rest.find('\0')))});
    }
    r.i += std::size_t(h.leapcnt) * (timeBytes + 4) + h.isstdcnt + h.isutcnt;

    if (timeBytes == 8 && r.i < bytes.size() && bytes[r.i] == '\n') {
        std::size_t end = bytes.find('\n', r.i + 1);
        if (end == std::string_view::npos) return nullptr;
        std::string_view footer = bytes.substr(r.i + 1, end - r.i - 1);
        if (!footer.empty()) {
            zone->mFooter = PosixRule::Parse(footer);
            if (!zone->mFooter) return nullptr;
        }
    }
    zone->mRaw.assign(bytes);
    return zone;
}

std::shared_ptr<const Zone> Zone::FromPosix(std::string_view text) {
    auto rule = PosixRule::Parse(text);
    if (!rule) return nullptr;
    auto zone = std::make_shared<Zone>();
    zone->mTypes.push_back(Period{rule->stdOff, false, rule->stdName});
    zone->mFooter = std::move(rule);
    return zone;
}

std::shared_ptr<const Zone> Zone::Fixed(std::int32_t utoff, std::string abbrev) {
    auto zone = std::make_shared<Zone>();
    zone->mTypes.push_back(Period{utoff, false, std::move(abbrev)});
    return zone;
}

Period Zone::TablePeriodAt(std::int64_t t, std::size_t& index) const {
    auto it = std::upper_bound(mTimes.begin(), mTimes.end(), t);
    index = static_cast<std::size_t>(it - mTimes.begin());
    // Before the first transition the first type applies.
    return index == 0 ? mTypes[0] : mTypes[mTypeOf[index - 1]];
}

Period Zone::At(std::int64_t t) const {
    if (mFooter && (mTimes.empty() || t >= mTimes.back())) return mFooter->At(t);
    std::size_t index;
    return TablePeriodAt(t, index);
}

std::optional<std::int64_t> Zone::NextTransition(std::int64_t t) const {
    auto changes = [this](std::int64_t at) {
        Period a = At(at - 1), b = At(at);
        return a.utoff != b.utoff || a.isdst != b.isdst;
    };
    auto it = std::upper_bound(mTimes.begin(), mTimes.end(), t);
    for (; it != mTimes.end(); ++it)
        if (changes(*it)) return *it;
    if (!mFooter || !mFooter->hasDst) return std::nullopt;
    const std::int64_t from = mTimes.empty() ? t : std::max(t, mTimes.back());
    std::int64_t year;
    int month, day;
    CivilFromDays(FloorDiv(from, 86400), year, month, day);
    for (std::int64_t y = year - 1; y <= year + 2; ++y) {
        std::int64_t s, e;
        mFooter->YearTransitions(y, s, e);
        std::int64_t first = std::min(s, e), second = std::max(s, e);
        if (first > from && changes(first)) return first;
        if (second > from && changes(second)) return second;
    }
    return std::nullopt;
}

std::int32_t Zone::StandardOffsetAt(std::int64_t t) const {
    if (mFooter && (mTimes.empty() || t >= mTimes.back())) return mFooter->stdOff;
    std::size_t index;
    Period p = TablePeriodAt(t, index);
    if (!p.isdst) return p.utoff;
    // The standard offset of a DST period is that of the nearest standard
    // period before it (after it when there is none before).
    for (std::size_t k = index; k-- > 1;)
        if (!mTypes[mTypeOf[k - 1]].isdst) return mTypes[mTypeOf[k - 1]].utoff;
    for (std::size_t k = index; k < mTypeOf.size(); ++k)
        if (!mTypes[mTypeOf[k]].isdst) return mTypes[mTypeOf[k]].utoff;
    return p.utoff - 3600;
}

std::int32_t Zone::DaylightSavingOffset(std::int64_t t) const {
    Period p = At(t);
    if (!p.isdst) return 0;
    return p.utoff - StandardOffsetAt(t);
}

std::int64_t Zone::LocalToUTC(std::int64_t local) const {
    // Every offset in force within a day and a bit either side of the local
    // time is a candidate; a candidate is right when the instant it gives
    // really has that offset.
    const std::int64_t window = 27 * 3600;
    std::set<std::int32_t> offsets;
    std::int64_t at = local - window;
    offsets.insert(At(at).utoff);
    for (int guard = 0; guard < 64; ++guard) {
        auto next = NextTransition(at);
        if (!next || *next > local + window) break;
        at = *next;
        offsets.insert(At(at).utoff);
    }
    std::optional<std::int64_t> best;
    for (std::int32_t off : offsets) {
        std::int64_t u = local - off;
        if (At(u).utoff == off && (!best || u < *best)) best = u;
    }
    if (best) return *best;
    // Skipped local time: use the offset in force before the jump.
    std::int32_t before = At(local - *offsets.rbegin()).utoff;
    return local - before;
}

// ---- loading -----------------------------------------------------------------

std::string DatabaseDir() {
    const char* dir = std::getenv("TZDIR");
    return dir && *dir ? std::string(dir) : std::string("/usr/share/zoneinfo");
}

bool IsSafeZoneName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name.front() == '/') return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    for (char ch : name)
        if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
              ch == '/' || ch == '_' || ch == '-' || ch == '+' || ch == '.'))
            return false;
    return true;
}

namespace {

std::shared_ptr<const Zone> LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > (1u << 20)) return nullptr;
    return Zone::FromTZif(bytes);
}

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    std::size_t p = s.find_first_not_of(' ');
    return p == std::string::npos ? std::string() : s.substr(p);
}

// The database name within a path to a zone file ("…/zoneinfo/Europe/Berlin").
std::string NameFromPath(const std::string& path) {
    for (const char* marker : {"/zoneinfo/posix/", "/zoneinfo/right/", "/zoneinfo/"}) {
        std::size_t p = path.rfind(marker);
        if (p != std::string::npos) return path.substr(p + std::strlen(marker));
    }
    return std::string();
}

}  // namespace

std::shared_ptr<const Zone> LoadNamed(std::string_view name) {
    if (!IsSafeZoneName(name)) return nullptr;
    return LoadFile(DatabaseDir() + "/" + std::string(name));
}

std::shared_ptr<const Zone> LoadSystem(std::string& nameOut) {
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string text = tz[0] == ':' ? std::string(tz + 1) : std::string(tz);
        if (!text.empty() && text[0] == '/') {
            if (auto zone = LoadFile(text)) {
                std::string name = NameFromPath(text);
                nameOut = name.empty() ? text : name;
                return zone;
            }
        } else if (auto zone = LoadNamed(text)) {
            nameOut = text;
            return zone;
        } else if (auto rule = Zone::FromPosix(text)) {
            nameOut = text;
            return rule;
        }
        // libc treats an unknown TZ as UTC; so do we.
        nameOut = "GMT";
        return Zone::Fixed(0, "GMT");
    }
    if (auto zone = LoadFile("/etc/localtime")) {
        char target[4096];
        ssize_t n = ::readlink("/etc/localtime", target, sizeof target - 1);
        std::string name;
        if (n > 0) name = NameFromPath(std::string(target, static_cast<std::size_t>(n)));
        if (name.empty()) {
            std::ifstream in("/etc/timezone");
            std::string line;
            if (in && std::getline(in, line)) name = Trim(line);
        }
        nameOut = IsSafeZoneName(name) ? name : std::string("GMT");
        return zone;
    }
    nameOut = "GMT";
    return Zone::Fixed(0, "GMT");
}

}  // namespace cftz
