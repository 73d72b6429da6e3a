// The web page's property values against type patterns
// (JSInterface::PropertyArgsChecker): the input is "<pattern>\n<JSON list>";
// every list the page can send must be checked without a crash, a pattern's
// split must put its pieces back together, and a list that passes must have
// as many values as the pattern has items.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Cocoa/JSInterface/PropertyRegistry.h"

using namespace JSInterface;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string pattern = input.substr(0, newline);
    std::vector<std::string> items;
    if (PropertyArgsChecker::SplitTypePattern(pattern, items)) {
        std::string joined;
        for (std::size_t i = 0; i < items.size(); ++i) joined += (i ? "," : "") + items[i];
        if (joined != pattern) __builtin_trap();
    }
    if (newline == std::string::npos) return 0;
    const PropertyValue document = PropertyValue::parse(input.substr(newline + 1), nullptr, false);
    if (document.is_discarded() || !document.is_array()) return 0;
    const PropertyValues values(document.begin(), document.end());
    if (PropertyArgsChecker::CheckAgainstTypePattern("fuzz", values, pattern) && !pattern.empty() &&
        values.size() != items.size())
        __builtin_trap();
    for (const PropertyValue& value : values) PropertyArgsChecker::CheckTypeOfArg("fuzz", value, pattern);
    return 0;
}
