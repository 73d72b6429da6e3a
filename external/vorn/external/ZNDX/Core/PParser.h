#pragma once
// The parser every object reads and writes its content through, whatever
// the file's form. Reading: after processTag has reported the object's
// element, read its attributes with getAttribute, its data with get, and
// walk its children with processTag(true) until the terminator closes it.
// Writing: openElement, every putAttributeFn, then put and/or children,
// then closeElement.

#include <cstdint>

#include "ZNDX/Core/PElement.h"
#include "ZNDX/Core/PMemory.h"
#include "ZNDX/Core/PResult.h"

namespace ZNDX {

class PDatabase;
class PLinkProxyBase;
class PStream;
struct PDataType;

class PParser : public PBase {
public:
    static PElement s_element;

    // Builds a value slot for every attribute id of the registry; a parser
    // that could not get them reports 13 from getStatus.
    PParser(PStream& stream, const PDatabase& database);
    ~PParser() override;
    PParser(const PParser&) = delete;
    PParser& operator=(const PParser&) = delete;

    const PElement& getType() const override { return s_element; }

    // False when the attribute was not in the current element or the id has
    // no descriptor. A string stores a pointer to the parser's copy in *out
    // (valid until the next processTag); kinds 1 and 3 copy 4 bytes, 4, 5
    // and 6 copy 8, 12 and 16 bytes to the memory `out` points at.
    virtual bool getAttribute(int id, void** out) const;

    virtual PResult putAttributeFn(int id, PAttribute::PAttributeType kind, const void* value) = 0;
    // The link form: `kind` must be PATTRIBUTE_LINK.
    virtual PResult putAttributeFn(int id, PAttribute::PAttributeType kind, const PLinkProxyBase& link) = 0;
    // Reads `count` values of the type as the current element's content.
    virtual PResult get(const PDataType* type, void* buffer, unsigned count) = 0;
    virtual PResult checkFormat() = 0;
    // Moves to the next element start (or end, reported as
    // PElement::s_terminator when asked) and reads its attributes. False at
    // the end of the file and on damaged input: getError tells them apart.
    virtual bool processTag(bool reportEnds) = 0;
    // measuring 1 starts a pass that writes nothing and only measures.
    virtual PResult openOutput(int measuring) = 0;
    virtual PResult closeOutput() = 0;
    virtual PResult openElement(const PElement& element) = 0;
    // Ends the open element that has content.
    virtual PResult closeElement(const PElement& element) = 0;
    // Ends the open element (the empty-element form).
    virtual PResult closeElement() = 0;
    virtual PResult put(const PDataType* type, const void* data, unsigned count) = 0;

    // Whether `bytes` of content can still follow in the current element:
    // sizes read from a file are checked against it before allocating.
    virtual bool canHoldContent(std::uint64_t bytes) const;

    // The element the last processTag reported; null after get and before
    // the first element.
    const PElement* getCurrentElement() const { return m_currentElement; }
    PStream& getStream() const { return m_stream; }
    PDatabase& getDatabase() const { return m_database; }
    // 0 while the parser is usable; 13 when its slots could not be made.
    PResult getStatus() const { return m_status; }
    // The first damage reading met (17 for a file that ends early or holds
    // sizes outside its bounds, 6 for a malformed form), 0 while none.
    PResult getError() const { return m_error; }

    // Typed reads of the current element's attributes; false when absent
    // or not of that kind.
    bool getInt(unsigned id, int& value) const;
    bool getFloat(unsigned id, float& value) const;
    // `values` holds 2, 3 or 4 floats by the attribute's kind.
    bool getFloats(unsigned id, float* values) const;
    bool getString(unsigned id, const char*& value) const;

    // Typed writes of one attribute of the current element.
    PResult putInt(unsigned id, int value);
    PResult putFloat(unsigned id, float value);
    PResult putString(unsigned id, const char* value);

protected:
    struct Slot {
        void* value;
        bool present;
    };

    // Sets the first error; later ones do not replace it.
    void fail(PResult error) {
        if (m_error == PRESULT_OK) m_error = error;
    }
    void clearPresent();
    Slot* slotOf(unsigned id) const { return id >= 1 && id < m_slotCount ? &m_slots[id] : nullptr; }

    PStream& m_stream;
    PDatabase& m_database;
    Slot* m_slots = nullptr;
    unsigned m_slotCount = 0;
    unsigned char* m_storage = nullptr;
    const PElement* m_currentElement = nullptr;
    PResult m_status = PRESULT_OK;
    PResult m_error = PRESULT_OK;
};

// Strings in attribute slots hold at most this many characters.
constexpr unsigned kPParserMaxStringLength = 4095;

}  // namespace ZNDX
