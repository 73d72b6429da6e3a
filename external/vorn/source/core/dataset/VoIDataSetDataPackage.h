#pragma once
// What a data-set element hands its processor: a small typed view of the
// element's data, told apart by its type id text. Packages point into their
// element and own nothing, except that the buffer of a binary package passes
// to the processor, which frees it with the package's pool.

#include <cstdint>

#include "core/kernel/VoBuffer.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoHashMap.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoIAllocPool.h"

namespace vorn {

// Named numbers a data set carries to its processors.
using VoDataSetParameterMap = VoHashMap<VoStringStatic<32u>, unsigned long>;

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

}  // namespace vorn
