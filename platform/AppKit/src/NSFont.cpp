#include "AppKit/NSFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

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
bool ReadMetrics(FontFace const& found, double size, NSFontMetrics& metric) {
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

bool NSFontGetMetrics(const char* name, double size, NSFontMetrics* metrics) {
    if (name == nullptr || *name == '\0' || metrics == nullptr) {
        return false;
    }
    FontFace face;
    if (!FindFont(name, face)) {
        return false;
    }
    NSFontMetrics read{};
    if (!ReadMetrics(face, size, read)) {
        return false;
    }
    *metrics = read;
    return true;
}
