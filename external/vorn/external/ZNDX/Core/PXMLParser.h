#pragma once
// The text form of scene-graph files: an XML document with the elements,
// attributes and tree of the binary form, written in one pass and read by a
// small tokenizer of its own. Values are written without escaping, so
// strings holding a double quote cannot be written.

#include <cstdint>

#include "ZNDX/Core/PParser.h"

namespace ZNDX {

class PXMLParser : public PParser {
public:
    static PElement s_element;
    // The declaration line, read as an element without attributes.
    static PElement s_xmlElement;
    // The document's root, "ZNDXFILE".
    static PElement s_fileElement;
    static unsigned s_versionAttributeIndex;

    static constexpr unsigned kInitialTokenCapacity = 2048;
    // A token (a value or a name) longer than this is damage.
    static constexpr unsigned kMaxTokenLength = 1u << 20;
    // Elements open inside the root past this are refused: objects load
    // their children recursively.
    static constexpr unsigned kMaxDepth = 256;

    PXMLParser(PStream& stream, const PDatabase& database);
    ~PXMLParser() override;

    const PElement& getType() const override { return s_element; }

    PResult putAttributeFn(int id, PAttribute::PAttributeType kind, const void* value) override;
    PResult putAttributeFn(int id, PAttribute::PAttributeType kind, const PLinkProxyBase& link) override;
    PResult get(const PDataType* type, void* buffer, unsigned count) override;
    // 6 unless the declaration and the "ZNDXFILE" start tag come first.
    PResult checkFormat() override;
    bool processTag(bool reportEnds) override;
    // The form is written in one pass: the argument is ignored.
    PResult openOutput(int measuring) override;
    PResult closeOutput() override;
    PResult openElement(const PElement& element) override;
    PResult closeElement(const PElement& element) override;
    PResult closeElement() override;
    PResult put(const PDataType* type, const void* data, unsigned count) override;

    // Half-precision conversions of the text form (truncating).
    static float halfToFloat(std::uint16_t half);
    static std::uint16_t floatToHalf(float value);

private:
    enum class Scan : std::uint8_t { BetweenTags, InTag, ReadingValue };
    enum class Token : std::uint8_t { End, Word, Quoted };

    char* m_token = nullptr;
    std::uint32_t m_tokenCapacity = kInitialTokenCapacity;
    bool m_startTagOpen = false;
    bool m_pendingEnd = false;

    // Reading state.
    unsigned m_tokenLength = 0;
    Scan m_scan = Scan::BetweenTags;
    bool m_inQuotes = false;
    bool m_tagIsEnd = false;
    bool m_rootClosed = false;
    const PElement* m_tagElement = nullptr;
    const PAttribute* m_valueAttribute = nullptr;
    unsigned m_skipDepth = 0;
    unsigned m_depth = 0;
    unsigned char m_input[4096];
    unsigned m_inputLength = 0;
    unsigned m_inputPosition = 0;

    // Writing state.
    bool m_writeFailed = false;

    int nextChar();
    bool storeChar(char c);
    Token nextToken();
    bool beginTag(bool reportEnds, bool& report);
    bool endTag(bool empty, bool reportEnds, bool& report);
    bool storeValue();
    bool stop(PResult error);

    void write(const char* text, unsigned length);
    void write(const char* text);
    void finishStartTag();
};

}  // namespace ZNDX
