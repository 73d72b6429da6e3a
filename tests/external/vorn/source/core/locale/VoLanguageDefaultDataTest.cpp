// The default data's language files, compiled from data/language_strings.tsv
// by scripts/make-language-files, read back by the engine's reader: every
// identifier of the table gives its text in each language, the text of a
// look-up points into the loaded blob, and a truncated file is refused.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport/Tools.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/locale/VoLanguageString.h"
#include "external/vorn/source/core/kernel/VoContainerTestPool.h"

using namespace vorn;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

// language code -> identifier -> text, read from the table here.
std::map<std::string, std::map<std::string, std::string>> ReadTable(const std::string& path) {
    std::map<std::string, std::map<std::string, std::string>> table;
    std::istringstream in(ReadFile(path));
    std::vector<std::string> header;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
        if (header.empty()) {
            header = fields;
            continue;
        }
        for (std::size_t column = 1; column < fields.size() && column < header.size(); ++column)
            table[header[column]][fields[0]] = Unescape(fields[column]);
    }
    return table;
}

}  // namespace

TEST(VoLanguageDefaultData, EveryStringOfTheTableReadsBackInEachLanguage) {
    const std::string folder = std::string(TZ_BUILD_DIR) + "/language-default-" + std::to_string(::getpid());
    const std::string table = std::string(TZ_DATA_DIR) + "/language_strings.tsv";
    bool ok = false;
    const std::string out = testsupport::RunCommand(
        "python3 '" TZ_SOURCE_DIR "/scripts/make-language-files' '" + table + "' '" + folder + "' 2>&1", &ok);
    ASSERT_TRUE(ok) << out;

    const auto expected = ReadTable(table);
    ASSERT_EQ(expected.size(), 3u) << "eng, fre and use";
    test::FailingPool pool;
    for (const auto& language : expected) {
        const std::string file = ReadFile(folder + "/" + language.first + "/language_base.lng");
        ASSERT_FALSE(file.empty()) << language.first;
        VoLanguageStringFileHandler handler(pool);
        VoStreamMemoryRO stream(file.data(), file.size());
        ASSERT_EQ(handler.readFile(stream), VO_EOK) << language.first;
        ASSERT_GE(language.second.size(), 8u);
        for (const auto& entry : language.second) {
            const char* text = handler.find(entry.first.c_str());
            ASSERT_NE(text, nullptr) << language.first << " " << entry.first;
            EXPECT_EQ(std::string(text), entry.second) << language.first << " " << entry.first;
        }
        EXPECT_EQ(handler.find("lng_pc_not_there"), nullptr);

        // Cut anywhere inside, the file is refused and answers nothing.
        for (std::size_t size : {std::size_t(3), std::size_t(30), file.size() / 2, file.size() - 1}) {
            VoLanguageStringFileHandler cut(pool);
            VoStreamMemoryRO partial(file.data(), size);
            EXPECT_NE(cut.readFile(partial), VO_EOK) << size;
            EXPECT_EQ(cut.find(language.second.begin()->first.c_str()), nullptr) << size;
        }
    }
    EXPECT_EQ(expected.at("fre").at("lng_pc_already_running"), "%S est d\xC3\xA9j\xC3\xA0 lanc\xC3\xA9 !");
    std::system(("rm -rf '" + folder + "'").c_str());
}
