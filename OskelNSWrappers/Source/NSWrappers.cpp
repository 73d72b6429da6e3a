#include "NSWrappers.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "Carbon/Text/CString.h"

// ---- fonts --------------------------------------------------------------------

namespace {

struct FontFace {
    std::string path;
    int index = 0;
};

// fontconfig's configuration is process-wide; one caller at a time.
std::mutex gFontMutex;

bool TakeFace(FcPattern* font, FontFace& face) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || file == nullptr) {
        return false;
    }
    int index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    face.path = reinterpret_cast<char const*>(file);
    face.index = index;
    return true;
}

// Fonts whose `object` (PostScript or full name) is the name exactly,
// ignoring case as the font system does.
bool FindByName(char const* object, std::string const& name, FontFace& face) {
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, static_cast<char*>(nullptr));
    bool found = false;
    if (pattern != nullptr && objects != nullptr &&
        FcPatternAddString(pattern, object, reinterpret_cast<FcChar8 const*>(name.c_str()))) {
        if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
            for (int i = 0; i < set->nfont && !found; ++i) {
                found = TakeFace(set->fonts[i], face);
            }
            FcFontSetDestroy(set);
        }
    }
    if (objects != nullptr) {
        FcObjectSetDestroy(objects);
    }
    if (pattern != nullptr) {
        FcPatternDestroy(pattern);
    }
    return found;
}

// Family names compare as the font system compares them: ignoring blanks and
// ASCII case.
bool SameFamily(char const* a, std::string const& b) {
    auto squeeze = [](std::string_view s) {
        std::string out;
        for (char c : s) {
            if (c != ' ') {
                out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            }
        }
        return out;
    };
    return squeeze(a) == squeeze(b);
}

// The regular face of a family. The font system always answers with its best
// match, so the answer counts only when its family is the name itself or a
// family the configuration binds to that name as a stand-in (metric-compatible
// aliases such as a Helvetica replacement), never a mere fallback.
bool FindByFamily(std::string const& name, FontFace& face) {
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) {
        return false;
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<FcChar8 const*>(name.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    std::vector<std::string> accepted;
    FcValue value;
    FcValueBinding binding;
    for (int i = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
        if (value.type == FcTypeString && (i == 0 || binding != FcValueBindingWeak)) {
            accepted.emplace_back(reinterpret_cast<char const*>(value.u.s));
        }
    }

    bool found = false;
    FcResult result = FcResultNoMatch;
    if (FcPattern* font = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* family = nullptr;
        for (int i = 0; !found && FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
            for (auto const& want : accepted) {
                if (SameFamily(reinterpret_cast<char const*>(family), want)) {
                    found = TakeFace(font, face);
                    break;
                }
            }
        }
        FcPatternDestroy(font);
    }
    FcPatternDestroy(pattern);
    return found;
}

bool FindFont(std::string const& name, FontFace& face) {
    std::lock_guard<std::mutex> lock(gFontMutex);
    bool initialised;
    {
#if defined(__SANITIZE_ADDRESS__)
        // fontconfig 2.14 loses a block while it parses its configuration
        // files, once per process; nothing of ours to free.
        __lsan::ScopedDisabler ignoreConfigParsing;
#endif
        initialised = FcInit();
    }
    if (!initialised) {
        return false;
    }
    return FindByName(FC_POSTSCRIPT_NAME, name, face) || FindByName(FC_FULLNAME, name, face) ||
           FindByFamily(name, face);
}

// Metrics in font units from the tables the font itself carries: ascender,
// descender and line gap from 'hhea', the x-height from 'OS/2' or else the
// height of the glyph "x".
bool ReadMetrics(FontFace const& found, double size, FWFontMetric& metric) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        return false;
    }
    FT_Face face = nullptr;
    bool ok = false;
    if (FT_New_Face(library, found.path.c_str(), found.index, &face) == 0) {
        if (FT_IS_SCALABLE(face) && face->units_per_EM > 0) {
            double ascender = face->ascender;
            double descender = face->descender;
            double leading = face->height - (face->ascender - face->descender);
            auto const* hhea = static_cast<TT_HoriHeader const*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
            if (hhea != nullptr && (hhea->Ascender != 0 || hhea->Descender != 0)) {
                ascender = hhea->Ascender;
                descender = hhea->Descender;
                leading = hhea->Line_Gap;
            }
            double xHeight = 0;
            auto const* os2 = static_cast<TT_OS2 const*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            if (os2 != nullptr && os2->version >= 2 && os2->version != 0xFFFF && os2->sxHeight > 0) {
                xHeight = os2->sxHeight;
            } else if (FT_Load_Char(face, 'x', FT_LOAD_NO_SCALE) == 0) {
                xHeight = static_cast<double>(face->glyph->metrics.horiBearingY);
            }
            double const scale = size / face->units_per_EM;
            metric.xHeight = xHeight * scale;
            metric.ascender = ascender * scale;
            metric.descender = descender * scale;
            metric.leading = leading * scale;
            ok = true;
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return ok;
}

} // namespace

bool FWGetNSFontMetrics(CFStringRef fontName, double size, FWFontMetric* metric) {
    if (fontName == nullptr || metric == nullptr) {
        return false;
    }
    CString const name(fontName, false);
    if (name.IsEmpty()) {
        return false;
    }
    FontFace face;
    if (!FindFont(name.GetUTF8(), face)) {
        return false;
    }
    FWFontMetric read{};
    if (!ReadMetrics(face, size, read)) {
        return false;
    }
    *metric = read;
    return true;
}

// ---- autorelease pools ----------------------------------------------------------

namespace {

struct AutoreleasePool {
    std::vector<std::pair<void*, void (*)(void*)>> objects;
};

void Drain(AutoreleasePool& pool) {
    // Releasing may autorelease more into the same pool.
    while (!pool.objects.empty()) {
        auto batch = std::move(pool.objects);
        pool.objects.clear();
        for (auto& [object, release] : batch) {
            release(object);
        }
    }
}

struct PoolStack {
    std::vector<AutoreleasePool*> pools;
    ~PoolStack() {
        while (!pools.empty()) {
            Drain(*pools.back());
            delete pools.back();
            pools.pop_back();
        }
    }
};

thread_local PoolStack tPools;

} // namespace

void* FWCreateAutoreleasePool() {
    auto* pool = new AutoreleasePool;
    tPools.pools.push_back(pool);
    return pool;
}

void FWDeleteAutoreleasePool(void* pool) {
    if (pool == nullptr) {
        return;
    }
    auto& pools = tPools.pools;
    auto const it = std::find(pools.begin(), pools.end(), static_cast<AutoreleasePool*>(pool));
    if (it == pools.end()) {
        // Another thread's pool, or one already deleted: touching it would
        // race with its owner or free it twice.
        std::fprintf(stderr, "FWDeleteAutoreleasePool: pool %p does not belong to this thread\n", pool);
        return;
    }
    // Deleting an outer pool drains and deletes the pools inside it first.
    while (!pools.empty()) {
        AutoreleasePool* top = pools.back();
        Drain(*top);
        pools.pop_back();
        delete top;
        if (top == pool) {
            break;
        }
    }
}

bool FWAutorelease(void* object, void (*release)(void*)) {
    if (release == nullptr || tPools.pools.empty()) {
        return false;
    }
    tPools.pools.back()->objects.emplace_back(object, release);
    return true;
}

// ---- registered defaults ------------------------------------------------------------

namespace {

std::mutex gDefaultsMutex;

std::map<std::string, std::string>& RegisteredDefaults() {
    static auto* defaults = new std::map<std::string, std::string>;
    return *defaults;
}

} // namespace

void FWRegisterDefault(std::string const& key, std::string const& value) {
    std::lock_guard<std::mutex> lock(gDefaultsMutex);
    RegisteredDefaults()[key] = value;
}

bool FWGetRegisteredDefault(std::string const& key, std::string& value) {
    std::lock_guard<std::mutex> lock(gDefaultsMutex);
    auto const& defaults = RegisteredDefaults();
    auto const it = defaults.find(key);
    if (it == defaults.end()) {
        return false;
    }
    value = it->second;
    return true;
}

void FWDisableMomentumScrolling() {
    void* pool = FWCreateAutoreleasePool();
    FWRegisterDefault("AppleMomentumScrollSupported", "NO");
    FWDeleteAutoreleasePool(pool);
}
