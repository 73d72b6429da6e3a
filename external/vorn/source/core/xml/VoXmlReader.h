#pragma once
// The pull-reader interface: the caller begins one node at a time, reads its
// attributes, descends into its children and ends it.

#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoIStream.h"

namespace vorn {

// EndTag and EndOfDocument stay inside the readers.
enum class VoXmlNodeType : std::uint32_t {
    Element = 0,
    Text = 1,
    CDataSection = 2,
    Comment = 3,
    ProcessingInstruction = 4,
    EndTag = 5,
    EndOfDocument = 6,
};

struct VoXmlNode {
    VoXmlNodeType type = VoXmlNodeType::EndOfDocument;
    // Inside the reader's record stack, valid until the node is ended.
    const char* text = "";
    bool isOpen = false;
    bool hasAttributes = false;
};

// Name and value; from a reader they stay valid until the node is ended.
struct VoXmlAttr {
    const char* name = "";
    const char* value = "";

    // Strict forms; errors are returned without being recorded.
    VOerrno getBool(bool& out) const;
    VOerrno getInt(int& out) const;
    VOerrno getUint(unsigned int& out) const;
    VOerrno getFloat(float& out) const;
};

class VoXmlReader {
public:
    virtual ~VoXmlReader() = default;
    virtual void setStream(VoIStream& stream) = 0;
    virtual VoIStream& getStream() = 0;
    virtual VOerrno documentBegin() = 0;
    virtual VOerrno documentEnd() = 0;
    // VO_ENOMSG when the current node has no further child.
    virtual VOerrno nodeBegin(VoXmlNode& node) = 0;
    virtual VOerrno nodeFind(VoXmlNode& node, VoXmlNodeType type, const char* name) = 0;
    virtual VOerrno nodeFind(VoXmlNode& node, VoXmlNodeType type) = 0;
    virtual VOerrno nodeCurrent(VoXmlNode& node) = 0;
    virtual VOerrno nodeEnd() = 0;
    virtual VOerrno attributeNext(VoXmlAttr& attr) = 0;
    virtual VOerrno attributeFind(VoXmlAttr& attr, const char* name) = 0;
    virtual VOerrno attributeCurrent(VoXmlAttr& attr) = 0;
    virtual unsigned getDepth() = 0;
    virtual unsigned getLine() = 0;
    virtual unsigned getColumn() = 0;
    virtual std::uint64_t getStreamPosition() = 0;
    virtual void setSkipComments(bool skip) = 0;
    virtual void reset() = 0;
};

// Stands in while no document is open: every reading operation gives
// VO_ENOSYS.
class VoXmlNullReader : public VoXmlReader {
public:
    void setStream(VoIStream&) override {}
    VoIStream& getStream() override;
    VOerrno documentBegin() override;
    VOerrno documentEnd() override;
    VOerrno nodeBegin(VoXmlNode&) override;
    VOerrno nodeFind(VoXmlNode&, VoXmlNodeType, const char*) override;
    VOerrno nodeFind(VoXmlNode&, VoXmlNodeType) override;
    VOerrno nodeCurrent(VoXmlNode&) override;
    VOerrno nodeEnd() override;
    VOerrno attributeNext(VoXmlAttr&) override;
    VOerrno attributeFind(VoXmlAttr&, const char*) override;
    VOerrno attributeCurrent(VoXmlAttr&) override;
    unsigned getDepth() override { return 0; }
    unsigned getLine() override { return 0; }
    unsigned getColumn() override { return 0; }
    std::uint64_t getStreamPosition() override { return 0; }
    void setSkipComments(bool) override {}
    void reset() override {}

    static VoXmlNullReader& instance();
};

// The magic of the binary form, without terminator.
inline constexpr char c_binaryXmlFileID[5] = "BXML";

}  // namespace vorn
