#include "NSWrappers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "AppKit/NSImage.h"
#include "Carbon/Text/CString.h"

namespace {

std::string ShellOutput(std::string const& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    pclose(pipe);
    return out;
}

bool Metrics(char const* name, double size, FWFontMetric& metric) {
    CString const text(name, -2);
    return FWGetNSFontMetrics(text.GetCFString(), size, &metric);
}

// Reads the font's own tables with Python: units per em ('head'), ascender,
// descender and line gap ('hhea'), x-height ('OS/2' version 2 and later).
char const kReadTables[] = R"PY(
import struct, sys
data = open(sys.argv[1], 'rb').read()
count = struct.unpack('>H', data[4:6])[0]
tables = {}
for i in range(count):
    tag, _, offset, length = struct.unpack('>4sIII', data[12 + 16 * i: 28 + 16 * i])
    tables[tag] = offset
head, hhea, os2 = tables[b'head'], tables[b'hhea'], tables[b'OS/2']
upem = struct.unpack('>H', data[head + 18: head + 20])[0]
asc, desc, gap = struct.unpack('>hhh', data[hhea + 4: hhea + 10])
version = struct.unpack('>H', data[os2: os2 + 2])[0]
xh = struct.unpack('>h', data[os2 + 86: os2 + 88])[0] if version >= 2 else 0
print(upem, asc, desc, gap, xh)
)PY";

} // namespace

TEST(NSWrappers, UnknownFontLeavesTheRecordAlone) {
    FWFontMetric metric{1, 2, 3, 4};
    EXPECT_FALSE(Metrics("No Such Font Family 4711", 12, metric));
    EXPECT_FALSE(Metrics("", 12, metric));
    EXPECT_FALSE(FWGetNSFontMetrics(nullptr, 12, &metric));
    EXPECT_EQ(metric.xHeight, 1);
    EXPECT_EQ(metric.ascender, 2);
    EXPECT_EQ(metric.descender, 3);
    EXPECT_EQ(metric.leading, 4);
}

TEST(NSWrappers, FontMetricsComeFromTheFontTables) {
    std::string file = ShellOutput("fc-list ':postscriptname=DejaVuSans' file 2>/dev/null | head -n1");
    if (file.empty()) {
        GTEST_SKIP() << "the DejaVu fonts (fonts-dejavu-core) are not installed";
    }
    file = file.substr(0, file.find(':'));
    std::string const script = "/tmp/nswrappers_tables_" + std::to_string(getpid()) + ".py";
    if (FILE* f = std::fopen(script.c_str(), "w")) {
        std::fputs(kReadTables, f);
        std::fclose(f);
    }
    std::istringstream fields(ShellOutput("python3 " + script + " '" + file + "'"));
    std::remove(script.c_str());
    double upem = 0, asc = 0, desc = 0, gap = 0, xh = 0;
    ASSERT_TRUE(fields >> upem >> asc >> desc >> gap >> xh);

    double const size = 64;
    FWFontMetric byPostScript{};
    ASSERT_TRUE(Metrics("DejaVuSans", size, byPostScript));
    EXPECT_DOUBLE_EQ(byPostScript.ascender, asc * size / upem);
    EXPECT_DOUBLE_EQ(byPostScript.descender, desc * size / upem);
    EXPECT_LT(byPostScript.descender, 0);
    EXPECT_DOUBLE_EQ(byPostScript.leading, gap * size / upem);
    if (xh > 0) {
        EXPECT_DOUBLE_EQ(byPostScript.xHeight, xh * size / upem);
    } else {
        EXPECT_GT(byPostScript.xHeight, 0);
    }

    // The full name and the family name reach the same regular face.
    for (char const* name : {"DejaVu Sans", "dejavu sans"}) {
        FWFontMetric other{};
        ASSERT_TRUE(Metrics(name, size, other)) << name;
        EXPECT_DOUBLE_EQ(other.ascender, byPostScript.ascender) << name;
        EXPECT_DOUBLE_EQ(other.xHeight, byPostScript.xHeight) << name;
    }
    // A bold face is a different font with its own name.
    FWFontMetric bold{};
    EXPECT_TRUE(Metrics("DejaVuSans-Bold", size, bold));
    // A generic family is only a fallback of the font system, not a font.
    FWFontMetric generic{};
    EXPECT_FALSE(Metrics("sans-serif", size, generic));
}

// Runs in a child process whose font configuration binds "Helvetica" to an
// installed family as a metric-compatible stand-in, as the system's own
// configuration does for the Liberation and URW fonts.
TEST(NSWrappersChild, DISABLED_AliasBoundAsTheSameFontCounts) {
    if (std::getenv("TZ_NSWRAPPERS_ALIAS_CHILD") == nullptr) {
        GTEST_SKIP() << "runs only inside NSWrappers.MetricCompatibleAliasCountsAsTheFont";
    }
    FWFontMetric alias{};
    FWFontMetric real{};
    ASSERT_TRUE(Metrics("Helvetica", 64, alias));
    ASSERT_TRUE(Metrics("DejaVu Sans", 64, real));
    EXPECT_DOUBLE_EQ(alias.ascender, real.ascender);
    FWFontMetric generic{};
    EXPECT_FALSE(Metrics("sans-serif", 64, generic));
}

TEST(NSWrappers, MetricCompatibleAliasCountsAsTheFont) {
    if (ShellOutput("fc-list ':postscriptname=DejaVuSans' file 2>/dev/null").empty()) {
        GTEST_SKIP() << "the DejaVu fonts (fonts-dejavu-core) are not installed";
    }
    char folder[] = "/tmp/nswrappers_fc_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string const conf = std::string(folder) + "/fonts.conf";
    if (FILE* f = std::fopen(conf.c_str(), "w")) {
        std::fputs("<?xml version=\"1.0\"?>\n<fontconfig>\n"
                   "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                   "  <alias binding=\"same\"><family>Helvetica</family>"
                   "<accept><family>DejaVu Sans</family></accept></alias>\n"
                   "</fontconfig>\n",
                   f);
        std::fclose(f);
    }
    std::string const out = ShellOutput("TZ_NSWRAPPERS_ALIAS_CHILD=1 FONTCONFIG_FILE=" + conf +
                                        " /proc/" + std::to_string(getpid()) +
                                        "/exe --gtest_also_run_disabled_tests --gtest_filter=NSWrappersChild.* 2>&1; echo \"exit=$?\"");
    std::remove(conf.c_str());
    rmdir(folder);
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
}

TEST(NSWrappers, PoolsDrainInnermostFirstAndOnlyOnTheirThread) {
    std::vector<int> released;
    auto release = [](void* p) { static_cast<std::vector<int>*>(static_cast<void**>(p)[0])->push_back(
                                         *static_cast<int*>(static_cast<void**>(p)[1])); };
    int one = 1, two = 2, three = 3;
    void* a[2] = {&released, &one};
    void* b[2] = {&released, &two};
    void* c[2] = {&released, &three};

    EXPECT_FALSE(FWAutorelease(a, release)); // no pool on this thread yet
    FWDeleteAutoreleasePool(nullptr);

    void* outer = FWCreateAutoreleasePool();
    ASSERT_NE(outer, nullptr);
    EXPECT_TRUE(FWAutorelease(a, release));
    void* inner = FWCreateAutoreleasePool();
    EXPECT_TRUE(FWAutorelease(b, release));
    FWDeleteAutoreleasePool(inner);
    EXPECT_EQ(released, std::vector<int>({2}));

    // Another thread cannot delete this thread's pool.
    std::thread([outer] { FWDeleteAutoreleasePool(outer); }).join();
    EXPECT_TRUE(FWAutorelease(c, release));
    EXPECT_EQ(released, std::vector<int>({2}));

    // Deleting the outer pool drains a forgotten inner one first.
    void* forgotten = FWCreateAutoreleasePool();
    (void)forgotten;
    EXPECT_TRUE(FWAutorelease(b, release));
    FWDeleteAutoreleasePool(outer);
    EXPECT_EQ(released, std::vector<int>({2, 2, 1, 3}));
    EXPECT_FALSE(FWAutorelease(a, release));
}

TEST(NSWrappers, PoolsLeftAtThreadExitAreDrained) {
    int count = 0;
    std::thread([&count] {
        FWCreateAutoreleasePool();
        FWAutorelease(&count, [](void* p) { ++*static_cast<int*>(p); });
    }).join();
    EXPECT_EQ(count, 1);
}

TEST(NSWrappers, DisableMomentumScrollingRegistersTheDefault) {
    std::string value;
    FWDisableMomentumScrolling();
    FWDisableMomentumScrolling();
    ASSERT_TRUE(FWGetRegisteredDefault("AppleMomentumScrollSupported", value));
    EXPECT_EQ(value, "NO");
    EXPECT_FALSE(FWGetRegisteredDefault("NoSuchDefault", value));
}

TEST(NSWrappers, CGImageOfAnImageIsItsBestRepresentation) {
    EXPECT_EQ(GetCGImageRefFromNSImage(nullptr), nullptr);
    const size_t width = 8, height = 4;
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, std::calloc(width * height, 4),
                                                              width * height * 4,
                                                              [](void*, const void* data, size_t) {
                                                                  std::free(const_cast<void*>(data));
                                                              });
    CGImageRef bitmap = CGImageCreate(width, height, 8, 32, width * 4, nullptr, kCGImageAlphaNoneSkipLast,
                                      provider, nullptr, false, kCGRenderingIntentDefault);
    CGDataProviderRelease(provider);
    NSImage* image = NSImage::CreateWithCGImage(bitmap);
    CGImageRelease(bitmap);
    CGImageRef result = GetCGImageRefFromNSImage(image);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(CGImageGetWidth(result), width);
    EXPECT_EQ(result, GetCGImageRefFromNSImage(image)) << "the image's own, not a new copy";
    image->Release();
}
