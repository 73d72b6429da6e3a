#pragma once
// What a data-set element hands its processor: a small typed view of the
// element's data, told apart by its type id text. Packages point into their
// element and own nothing, except that the buffer of a binary package passes
// to the processor, which frees it with the package's pool.

#include <cstdint>

#include "core/dataset/VoDataSetResources.h"
#include "core/kernel/VoBuffer.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoIAllocPool.h"
#include "core/memory/VoRefPointerShared.h"
#include "core/xml/VoXmlTree.h"

namespace vorn {

class VoIContentLibraryHandle;
class VoXmlReader;
class VoXmlTreeFactory;

class VoIDataSetDataPackage {
public:
    VoIDataSetDataPackage(const VoStringStatic<260u>* path, const VoStringStatic<256u>* userData,
                          const VoDataSetParameterMap* parameters)
        : m_path(path ? path : &s_dummyPath), m_userData(userData), m_parameters(parameters) {}
    VoIDataSetDataPackage(const VoIDataSetDataPackage&) = delete;
    VoIDataSetDataPackage& operator=(const VoIDataSetDataPackage&) = delete;
    virtual ~VoIDataSetDataPackage() = default;

    virtual const char* getTypeId() const = 0;
    // Byte-wise, case-sensitive; false for null.
    bool isTypeId(const char* typeId) const;

    const char* getPath() const { return m_path->c_str(); }
    // The element's "userdata" text ("" when it has none): the parameter
    // text processors read.
    const char* getUserData() const { return m_userData ? m_userData->c_str() : ""; }
    const VoDataSetParameterMap* getParameters() const { return m_parameters; }

    // The path of packages whose element has no file.
    static const VoStringStatic<260u> s_dummyPath;

protected:
    const VoStringStatic<260u>* m_path;
    const VoStringStatic<256u>* m_userData;
    const VoDataSetParameterMap* m_parameters;
};

// A file read into memory.
class VoDataSetDataPackageBinary : public VoIDataSetDataPackage {
public:
    static const char* const s_typeId;  // "binary"

    VoDataSetDataPackageBinary(const VoStringStatic<260u>* path, const VoStringStatic<256u>* userData,
                               const VoDataSetParameterMap* parameters, VoBuffer* buffer, std::uint64_t* size,
                               std::uint32_t* extraBytes, VoIAllocPool* pool)
        : VoIDataSetDataPackage(path, userData, parameters),
          m_buffer(buffer),
          m_size(size),
          m_extraBytes(extraBytes),
          m_pool(pool) {}

    const char* getTypeId() const override { return s_typeId; }

    // The bytes read (not the allocated size); empty without a buffer.
    VoBufferRO getData() const;
    VoBuffer* getBuffer() const { return m_buffer; }
    std::uint64_t getSize() const { return m_size ? *m_size : 0; }
    std::uint32_t getExtraBytes() const { return m_extraBytes ? *m_extraBytes : 0; }
    VoIAllocPool* getPool() const { return m_pool; }
    void setPool(VoIAllocPool* pool) { m_pool = pool; }
    // Gives the buffer back to its pool; the package is empty afterwards.
    void releaseBuffer();

private:
    VoBuffer* m_buffer;
    std::uint64_t* m_size;
    std::uint32_t* m_extraBytes;
    VoIAllocPool* m_pool;
};

// Stands in for the element's data when its load failed or was declined.
class VoDataSetDataPackageError : public VoIDataSetDataPackage {
public:
    static const char* const s_typeId;  // "error"

    VoDataSetDataPackageError(const VoStringStatic<260u>* path, const VoStringStatic<256u>* userData,
                              const VoDataSetParameterMap* parameters, VOerrno error = VO_EOK)
        : VoIDataSetDataPackage(path, userData, parameters), m_error(error) {}

    const char* getTypeId() const override { return s_typeId; }
    VOerrno getError() const { return m_error; }
    void setError(VOerrno error) { m_error = error; }

private:
    VOerrno m_error;
};

// A processor called by name, with no data.
class VoDataSetDataPackageCall : public VoIDataSetDataPackage {
public:
    static const char* const s_typeId;  // "call"
    using VoIDataSetDataPackage::VoIDataSetDataPackage;
    const char* getTypeId() const override { return s_typeId; }
};

// A nested data set whose elements have all ended.
class VoDataSetDataPackageDataSet : public VoIDataSetDataPackage {
public:
    static const char* const s_typeId;  // "dataset"
    using VoIDataSetDataPackage::VoIDataSetDataPackage;
    const char* getTypeId() const override { return s_typeId; }
};

// A loaded content library; the package holds a reference to it.
class VoDataSetDataPackageLibrary : public VoIDataSetDataPackage {
public:
    static const char* const s_typeId;  // "library"
    VoDataSetDataPackageLibrary(const VoStringStatic<260u>* path, const VoStringStatic<256u>* userData,
                                const VoDataSetParameterMap* parameters);
    ~VoDataSetDataPackageLibrary() override;
    const char* getTypeId() const override { return s_typeId; }

    VoRefPointerShared<VoIContentLibraryHandle> m_library;
};

// A scene-graph file loaded into a database; the id stays valid after the
// element has gone.
class VoDataSetDataPackageZNDX : public VoIDataSetDataPackage {
public:
    static const char* const s_typeId;  // "zndx"
    VoDataSetDataPackageZNDX(const VoStringStatic<260u>* path, const VoStringStatic<256u>* userData,
                             const VoDataSetParameterMap* parameters, const std::uint32_t* database)
        : VoIDataSetDataPackage(path, userData, parameters), m_database(database) {}
    const char* getTypeId() const override { return s_typeId; }
    std::uint32_t getDatabase() const { return m_database ? *m_database : 0; }

private:
    const std::uint32_t* m_database;
};

// A document opened as a tree through the element's tree factory.
class VoDataSetDataPackageXml : public VoIDataSetDataPackage {
public:
    static const char* const s_typeId;  // "xml"
    VoDataSetDataPackageXml(const VoStringStatic<260u>* path, const VoStringStatic<256u>* userData,
                            const VoDataSetParameterMap* parameters, VoXmlTreeFactory* factory)
        : VoIDataSetDataPackage(path, userData, parameters), m_factory(factory) {}
    const char* getTypeId() const override { return s_typeId; }
    // At the root element; invalid when the factory holds no document.
    VoXmlTreeIterator getXmlTreeIterator() const;
    VoXmlTreeFactory* getFactory() const { return m_factory; }

private:
    VoXmlTreeFactory* m_factory;
};

// A document to read from its beginning through the element's reader.
class VoDataSetDataPackageXmlReader : public VoIDataSetDataPackage {
public:
    static const char* const s_typeId;  // "xmlreader"
    VoDataSetDataPackageXmlReader(const VoStringStatic<260u>* path, const VoStringStatic<256u>* userData,
                                  const VoDataSetParameterMap* parameters, VoXmlReader* const* reader)
        : VoIDataSetDataPackage(path, userData, parameters), m_reader(reader) {}
    const char* getTypeId() const override { return s_typeId; }
    VoXmlReader* getReader() const { return m_reader ? *m_reader : nullptr; }

private:
    VoXmlReader* const* m_reader;
};

// A document parsed into a tree.
class VoDataSetDataPackageXmlTree : public VoIDataSetDataPackage {
public:
    static const char* const s_typeId;  // "xmltree"
    VoDataSetDataPackageXmlTree(const VoStringStatic<260u>* path, const VoStringStatic<256u>* userData,
                                const VoDataSetParameterMap* parameters, VoXmlTree* const* tree)
        : VoIDataSetDataPackage(path, userData, parameters), m_tree(tree) {}
    const char* getTypeId() const override { return s_typeId; }
    VoXmlTree* getTree() const { return m_tree ? *m_tree : nullptr; }

private:
    VoXmlTree* const* m_tree;
};

}  // namespace vorn
