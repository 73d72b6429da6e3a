#pragma once
// Looks at the first five bytes of a stream and reads the document with the
// text or the binary reader, made from its pool for that document.

#include "core/memory/VoIAllocPool.h"
#include "core/xml/VoXmlReader.h"

namespace vorn {

class VoXmlTextOrBinaryReader : public VoXmlReader {
public:
    VoXmlTextOrBinaryReader(VoIStream& stream, VoIAllocPool& pool, unsigned long size);
    ~VoXmlTextOrBinaryReader() override;
    VoXmlTextOrBinaryReader(const VoXmlTextOrBinaryReader&) = delete;
    VoXmlTextOrBinaryReader& operator=(const VoXmlTextOrBinaryReader&) = delete;

    void setStream(VoIStream& stream) override { m_stream = &stream; }
    VoIStream& getStream() override { return *m_stream; }
    VOerrno documentBegin() override;
    VOerrno documentEnd() override;
    VOerrno nodeBegin(VoXmlNode& node) override { return m_reader->nodeBegin(node); }
    VOerrno nodeFind(VoXmlNode& node, VoXmlNodeType type, const char* name) override {
        return m_reader->nodeFind(node, type, name);
    }
    VOerrno nodeFind(VoXmlNode& node, VoXmlNodeType type) override { return m_reader->nodeFind(node, type); }
    VOerrno nodeCurrent(VoXmlNode& node) override { return m_reader->nodeCurrent(node); }
    VOerrno nodeEnd() override { return m_reader->nodeEnd(); }
    VOerrno attributeNext(VoXmlAttr& attr) override { return m_reader->attributeNext(attr); }
    VOerrno attributeFind(VoXmlAttr& attr, const char* name) override { return m_reader->attributeFind(attr, name); }
    VOerrno attributeCurrent(VoXmlAttr& attr) override { return m_reader->attributeCurrent(attr); }
    unsigned getDepth() override { return m_reader->getDepth(); }
    unsigned getLine() override { return m_reader->getLine(); }
    unsigned getColumn() override { return m_reader->getColumn(); }
    std::uint64_t getStreamPosition() override { return m_reader->getStreamPosition(); }
    void setSkipComments(bool skip) override {
        m_skipComments = skip;
        m_reader->setSkipComments(skip);
    }
    void reset() override { m_reader->reset(); }

    // The reader in use, the null reader while no document is open.
    VoXmlReader& getCurrentReader() const { return *m_reader; }

private:
    void release();

    VoIStream* m_stream;
    VoIAllocPool* m_pool;
    unsigned long m_size;
    VoXmlReader* m_reader;
    bool m_skipComments = true;
};

}  // namespace vorn
