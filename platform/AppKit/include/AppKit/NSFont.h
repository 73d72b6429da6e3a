#pragma once
// Font look-up by name and the metrics the font itself carries, scaled to a
// point size. Names are PostScript names, full names or family names (a
// family counts also through a same-metrics stand-in the font configuration
// binds to it, never through a generic fall-back).

struct NSFontMetrics {
    double xHeight;
    double ascender;
    double descender;
    double leading;
};

bool NSFontGetMetrics(const char* name, double size, NSFontMetrics* metrics);
