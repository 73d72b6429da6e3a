#include "core/dataset/VoIDataSetDataPackage.h"

#include <cstring>

#include "core/storage/VoContentHandler.h"
#include "core/xml/VoXmlTreeFactory.h"

namespace vorn {

const VoStringStatic<260u> VoIDataSetDataPackage::s_dummyPath;
const char* const VoDataSetDataPackageBinary::s_typeId = "binary";
const char* const VoDataSetDataPackageError::s_typeId = "error";
const char* const VoDataSetDataPackageCall::s_typeId = "call";
const char* const VoDataSetDataPackageDataSet::s_typeId = "dataset";
const char* const VoDataSetDataPackageLibrary::s_typeId = "library";
const char* const VoDataSetDataPackageZNDX::s_typeId = "zndx";
const char* const VoDataSetDataPackageXml::s_typeId = "xml";
const char* const VoDataSetDataPackageXmlReader::s_typeId = "xmlreader";
const char* const VoDataSetDataPackageXmlTree::s_typeId = "xmltree";

VoDataSetDataPackageLibrary::VoDataSetDataPackageLibrary(const VoStringStatic<260u>* path,
                                                         const VoStringStatic<256u>* userData,
                                                         const VoDataSetParameterMap* parameters)
    : VoIDataSetDataPackage(path, userData, parameters) {}

VoDataSetDataPackageLibrary::~VoDataSetDataPackageLibrary() = default;

VoXmlTreeIterator VoDataSetDataPackageXml::getXmlTreeIterator() const {
    return m_factory ? m_factory->getIterator() : VoXmlTreeIterator();
}

bool VoIDataSetDataPackage::isTypeId(const char* typeId) const {
    const char* own = getTypeId();
    return typeId && own && std::strcmp(own, typeId) == 0;
}

VoBufferRO VoDataSetDataPackageBinary::getData() const {
    if (!m_buffer || !m_buffer->data) return {};
    const std::uint64_t size = getSize();
    // Never more than was allocated.
    return {m_buffer->data, size < m_buffer->size ? size : m_buffer->size};
}

void VoDataSetDataPackageBinary::releaseBuffer() {
    if (!m_buffer || !m_buffer->data) return;
    if (m_pool) m_pool->deallocate(m_buffer->data);
    m_buffer->data = nullptr;
    m_buffer->size = 0;
    if (m_size) *m_size = 0;
}

}  // namespace vorn
