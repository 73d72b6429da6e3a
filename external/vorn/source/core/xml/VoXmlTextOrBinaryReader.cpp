#include "core/xml/VoXmlTextOrBinaryReader.h"

#include <cstring>
#include <new>

#include "core/xml/VoXmlBinaryReader.h"
#include "core/xml/VoXmlTextReader.h"

namespace vorn {

namespace {

// The inner readers' stacks are the budget less what the original reserved
// for the reader objects; a budget below that gives an empty stack.
constexpr unsigned long kBinaryReserve = 160;
constexpr unsigned long kTextReserve = 192;  // of size, so 384 of 2 x size

template <class R, class... A>
R* make(VoIAllocPool& pool, A&&... arguments) {
    void* memory = pool.allocate(sizeof(R), alignof(R));
    if (!memory) return nullptr;
    return ::new (memory) R(static_cast<A&&>(arguments)...);
}

}  // namespace

VoXmlTextOrBinaryReader::VoXmlTextOrBinaryReader(VoIStream& stream, VoIAllocPool& pool, unsigned long size)
    : m_stream(&stream), m_pool(&pool), m_size(size), m_reader(&VoXmlNullReader::instance()) {}

VoXmlTextOrBinaryReader::~VoXmlTextOrBinaryReader() {
    if (m_reader != &VoXmlNullReader::instance()) m_reader->documentEnd();
    release();
}

void VoXmlTextOrBinaryReader::release() {
    if (m_reader == &VoXmlNullReader::instance()) return;
    VoXmlReader* reader = m_reader;
    m_reader = &VoXmlNullReader::instance();
    reader->~VoXmlReader();
    m_pool->deallocate(reader);
}

VOerrno VoXmlTextOrBinaryReader::documentBegin() {
    if (m_reader != &VoXmlNullReader::instance()) return voErrnoSilent(VO_EALREADY);
    if (!m_stream->canRead()) return voErrnoSilent(VO_EINVAL);
    std::uint8_t header[5];
    unsigned long got = 0;
    if (m_stream->read(header, sizeof header, got) != VO_EOK || got < sizeof header) return VO_EILSEQ;

    if (std::memcmp(header + 1, c_binaryXmlFileID, 4) == 0) {
        const std::size_t stack = m_size > kBinaryReserve ? m_size - kBinaryReserve : 0;
        VoXmlBinaryReader* reader = make<VoXmlBinaryReader>(*m_pool, *m_stream, *m_pool, stack);
        if (!reader) return voErrnoSilent(VO_ENOMEM);
        m_reader = reader;
        reader->setSkipComments(m_skipComments);
        return reader->documentBeginNoHeader(header[0] == 1 ? VoEndianType::Little : VoEndianType::Type(header[0]));
    }
    const unsigned long size = m_size > kTextReserve ? m_size - kTextReserve : 0;
    VoXmlTextReader* reader = make<VoXmlTextReader>(*m_pool, *m_stream, *m_pool, size);
    if (!reader) return voErrnoSilent(VO_ENOMEM);
    m_reader = reader;
    reader->setSkipComments(m_skipComments);
    reader->primeReadAhead(header, sizeof header);
    return reader->documentBegin();
}

VOerrno VoXmlTextOrBinaryReader::documentEnd() {
    const VOerrno result = m_reader->documentEnd();
    release();
    return result;
}

}  // namespace vorn
