#pragma once
// The element kinds that load one unit of data each: "binary" (a file into
// a buffer the processor takes over), "call" (nothing: the processor is
// called), "library" (a content library), "zndx" (a scene-graph file),
// "xml" (a file opened through a tree factory), "xmlreader" (a file read
// through a pull reader) and "xmltree" (a file parsed into a tree).
// Elements load and prepare on the data-set monitor's thread; processors use
// what was prepared on the processing thread (a failed scene-graph load
// reaches its processor on the monitor thread).

#include <cstdint>

#include "core/dataset/VoIDataSetElement.h"
#include "core/kernel/VoBuffer.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/storage/VoContentID.h"
#include "core/storage/VoStorageOp.h"
#include "core/xml/VoXmlTreeFactory.h"
#include "zndx_utilities/VoZNDXStorageInterface.h"

namespace vorn {

class VoXmlTextOrBinaryReader;
class VoXmlTree;

// What the kinds that read one file through the storage manager share.
class VoDataSetElementFile : public VoIDataSetElement {
public:
    using VoIDataSetElement::VoIDataSetElement;
    ~VoDataSetElementFile() override;

    VOerrno pollLoadStatus() override;

protected:
    // Starts allocRead of the path into `pool`.
    VOerrno startRead(VoIAllocPool& pool, std::uint32_t extraBytes);
    // The read's result (VO_EINPROGRESS when it has not ended); drops it.
    VOerrno takeResult();
    void freeBuffer();

    VoIAllocPool* m_pool = nullptr;
    VoIAllocPool* m_bufferPool = nullptr;
    VoStorageOpRef m_op;
    VoBuffer m_buffer{};
    std::uint64_t m_byteCount = 0;
};

class VoDataSetElementBinary : public VoDataSetElementFile {
public:
    class Allocator : public VoDataSetElementAllocator<VoDataSetElementBinary> {};
    static const Allocator s_allocator;

    VoDataSetElementBinary(const VoDataSetResources& resources, const VoDataSetParameterMap* parameters,
                           VoFilePriority::Priority priority, std::uint32_t setHandle, std::int32_t order,
                           std::uint32_t depth);
    ~VoDataSetElementBinary() override;

    VOerrno initialise(VoDataSetElementAttributeMap& map) override;
    VOerrno beginLoad() override;
    VOerrno process() override;

    VoDataSetDataPackageBinary& getPackage() { return m_package; }
    VoIAllocPool* getTemporaryPool() const { return m_temporaryPool; }

protected:
    void releasePrepared() override;

private:
    VoIAllocPool* m_temporaryPool = nullptr;
    std::uint32_t m_extraBytes = 0;
    VoStringStatic<32u> m_temporaryPoolName;
    VoDataSetDataPackageBinary m_package;
    // The processor was handed the buffer.
    bool m_handedOver = false;
};

class VoDataSetElementCall : public VoIDataSetElement {
public:
    class Allocator : public VoDataSetElementAllocator<VoDataSetElementCall> {};
    static const Allocator s_allocator;

    VoDataSetElementCall(const VoDataSetResources& resources, const VoDataSetParameterMap* parameters,
                         VoFilePriority::Priority priority, std::uint32_t setHandle, std::int32_t order,
                         std::uint32_t depth);

    VOerrno initialise(VoDataSetElementAttributeMap& map) override;
    VOerrno beginLoad() override;
    VOerrno pollLoadStatus() override { return checkPollState(); }
    VOerrno process() override;

    VoDataSetDataPackageCall& getPackage() { return m_package; }

private:
    VoDataSetDataPackageCall m_package;
};

class VoDataSetElementLibrary : public VoIDataSetElement {
public:
    class Allocator : public VoDataSetElementAllocator<VoDataSetElementLibrary> {};
    static const Allocator s_allocator;

    VoDataSetElementLibrary(const VoDataSetResources& resources, const VoDataSetParameterMap* parameters,
                            VoFilePriority::Priority priority, std::uint32_t setHandle, std::int32_t order,
                            std::uint32_t depth);

    VOerrno initialise(VoDataSetElementAttributeMap& map) override;
    VOerrno beginLoad() override;
    VOerrno pollLoadStatus() override { return checkPollState(); }
    VOerrno process() override;

    const VoContentID& getContentID() const { return m_contentID; }
    VoDataSetDataPackageLibrary& getPackage() { return m_package; }

private:
    VoStringStatic<256u> m_contentIDText;
    VoContentID m_contentID;
    VoDataSetDataPackageLibrary m_package;
};

class VoDataSetElementZNDX : public VoIDataSetElement {
public:
    class Allocator : public VoDataSetElementAllocator<VoDataSetElementZNDX> {};
    static const Allocator s_allocator;

    VoDataSetElementZNDX(const VoDataSetResources& resources, const VoDataSetParameterMap* parameters,
                         VoFilePriority::Priority priority, std::uint32_t setHandle, std::int32_t order,
                         std::uint32_t depth);
    ~VoDataSetElementZNDX() override;

    VOerrno initialise(VoDataSetElementAttributeMap& map) override;
    VOerrno beginLoad() override;
    VOerrno pollLoadStatus() override;
    VOerrno process() override;

    VoIAllocPool* getPool() const { return m_pool; }
    std::uint32_t getReplaceDatabase() const { return m_replaceDatabase; }
    bool getBindTexturesAfterLoad() const { return m_bindTexturesAfterLoad; }
    VoDataSetDataPackageZNDX& getPackage() { return m_package; }

private:
    VOerrno postLoad();

    VoIAllocPool* m_pool = nullptr;
    VoZNDXStorageOpRef m_op;
    std::uint32_t m_database = 0;
    bool m_bindAfterLoad = false;
    bool m_bindIndicesAfterLoad = false;
    bool m_bindTexturesAfterLoad = true;
    bool m_allocFromStreamingPool = false;
    std::uint32_t m_replaceDatabase = 0;
    VoStringStatic<256u> m_replaceDatabaseName;
    VoDataSetDataPackageZNDX m_package;
};

// "xml", "xmlreader" and "xmltree" read their file the same way.
class VoDataSetElementXmlBase : public VoDataSetElementFile {
public:
    using VoDataSetElementFile::VoDataSetElementFile;

    VOerrno beginLoad() override;
    VOerrno process() override;

protected:
    // Declares the common attributes, then the kind's own.
    VOerrno initialiseAs(VoDataSetElementAttributeMap& map, const char* kind);
    virtual void declareOwn(VoDataSetElementAttributeMap&) {}
    // After a good read, with a zero written after the bytes.
    virtual VOerrno prepare() = 0;
    virtual VoIDataSetDataPackage& kindPackage() = 0;
};

class VoDataSetElementXml : public VoDataSetElementXmlBase {
public:
    class Allocator : public VoDataSetElementAllocator<VoDataSetElementXml> {};
    static const Allocator s_allocator;

    VoDataSetElementXml(const VoDataSetResources& resources, const VoDataSetParameterMap* parameters,
                        VoFilePriority::Priority priority, std::uint32_t setHandle, std::int32_t order,
                        std::uint32_t depth);
    ~VoDataSetElementXml() override;

    VOerrno initialise(VoDataSetElementAttributeMap& map) override { return initialiseAs(map, "xml"); }
    VoDataSetDataPackageXml& getPackage() { return m_package; }

protected:
    VOerrno prepare() override;
    VoIDataSetDataPackage& kindPackage() override { return m_package; }
    void releasePrepared() override { freeBuffer(); }

private:
    VoXmlTreeFactory m_factory;
    VoDataSetDataPackageXml m_package;
};

class VoDataSetElementXmlReader : public VoDataSetElementXmlBase {
public:
    class Allocator : public VoDataSetElementAllocator<VoDataSetElementXmlReader> {};
    static const Allocator s_allocator;

    VoDataSetElementXmlReader(const VoDataSetResources& resources, const VoDataSetParameterMap* parameters,
                              VoFilePriority::Priority priority, std::uint32_t setHandle, std::int32_t order,
                              std::uint32_t depth);
    ~VoDataSetElementXmlReader() override;

    VOerrno initialise(VoDataSetElementAttributeMap& map) override { return initialiseAs(map, "xmlreader"); }
    std::uint64_t getReaderStack() const { return m_readerStack; }
    VoDataSetDataPackageXmlReader& getPackage() { return m_package; }

protected:
    void declareOwn(VoDataSetElementAttributeMap& map) override;
    VOerrno prepare() override;
    VoIDataSetDataPackage& kindPackage() override { return m_package; }
    void releasePrepared() override;

private:
    VoStreamMemoryRO m_stream;
    VoXmlReader* m_reader = nullptr;
    std::uint64_t m_readerStack = 1280;
    VoDataSetDataPackageXmlReader m_package;
};

class VoDataSetElementXmlTree : public VoDataSetElementXmlBase {
public:
    class Allocator : public VoDataSetElementAllocator<VoDataSetElementXmlTree> {};
    static const Allocator s_allocator;

    VoDataSetElementXmlTree(const VoDataSetResources& resources, const VoDataSetParameterMap* parameters,
                            VoFilePriority::Priority priority, std::uint32_t setHandle, std::int32_t order,
                            std::uint32_t depth);
    ~VoDataSetElementXmlTree() override;

    VOerrno initialise(VoDataSetElementAttributeMap& map) override { return initialiseAs(map, "xmltree"); }
    std::uint64_t getReaderStack() const { return m_readerStack; }
    std::uint64_t getTreeStack() const { return m_treeStack; }
    VoDataSetDataPackageXmlTree& getPackage() { return m_package; }

protected:
    void declareOwn(VoDataSetElementAttributeMap& map) override;
    VOerrno prepare() override;
    VoIDataSetDataPackage& kindPackage() override { return m_package; }
    void releasePrepared() override;

private:
    VoXmlTree* m_tree = nullptr;
    std::uint64_t m_readerStack = 768;
    std::uint64_t m_treeStack = 8192;
    VoDataSetDataPackageXmlTree m_package;
};

}  // namespace vorn
