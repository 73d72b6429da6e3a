#pragma once
// The source and sink of a save's files, implemented by the save
// collections. It must outlive the operation that uses it.

#include <cstdint>

#include "architecture/high_level/save_system2/VoSaveSystem2Types.h"
#include "core/kernel/VoErrno.h"

namespace vorn {

class VoISaveSystem2DataSerialiser {
public:
    virtual ~VoISaveSystem2DataSerialiser() = default;
    // First call of every load and save.
    virtual void reset() = 0;
    // Non-zero: the save is not acceptable (a load fails as corrupt, a save
    // writes every file afresh).
    virtual VOerrno reportFileList(SaveSystem::FileInfoList const& files) = 0;
    virtual void setOverwriteAllFiles(bool all) = 0;
    virtual bool getForceRecreateSave() const = 0;
    virtual std::uint32_t getNumFilesToWrite() const = 0;
    virtual void getInfoOnFileToWrite(std::uint32_t index, VoStringStatic<32>& name, std::uint32_t& size,
                                      SaveSystem::File::Type& type) const = 0;
    virtual bool getStoreInCloud() const = 0;
    // 0: read `size` bytes of the file named into the buffer; 1: finished;
    // 2: corrupt; 3: incompatible; else an error.
    virtual std::uint32_t deserialise(VoStringStatic<32>& name, std::uint32_t& size, void*& buffer,
                                      std::uint32_t& bufferSize, std::uint32_t previousBytes, float& progress) = 0;
    // 0: write `size` bytes of the data to the file named; 1: finished;
    // 2: abort; else an error.
    virtual std::uint32_t serialise(VoStringStatic<32>& name, std::uint32_t& size, void const*& data,
                                    std::uint32_t& dataSize, std::uint32_t previousBytes, float& progress) = 0;
    virtual void getNewSaveName(VoArray<VoStringStatic<32>> const& existing, VoStringStatic<32>& name) const = 0;
    virtual void const* getProtectedDataContext() const = 0;
    virtual void* getWritableProtectedDataContext() = 0;
    virtual void getDisplayName(VoStringStaticWide<128>& name) const = 0;
    // True: the save stores no thumbnail.
    virtual bool useDefaultThumbnail() const = 0;
    virtual void getThumbnail(void* buffer, std::uint32_t capacity, std::uint32_t& size) const = 0;
    virtual std::uint32_t getThumbnailSize() const = 0;
    virtual void prepareToLoad(VoIAllocPool& pool) = 0;
    virtual void prepareToSave(VoIAllocPool& pool) = 0;
    virtual void cleanup() = 0;
};

}  // namespace vorn
