#pragma once
// The stream that reads and writes nothing; also the base of the memory
// streams (no pending work, asynchronous transfers done at once).

#include "core/kernel/VoIStream.h"

namespace vorn {

class VoStreamNull : public VoIStream {
public:
    VoStreamNull() = default;
    ~VoStreamNull() override = default;

    VOerrno wait(std::uint32_t) const override { return VO_EOK; }
    VOerrno poll() const override { return VO_EOK; }
    Tovrash::HANDLE getWaitableHandle() const override { return nullptr; }
    bool operator==(Tovrash::HANDLE const& handle) const override { return handle == nullptr; }

    VOerrno read(void* destination, unsigned long size) override;
    VOerrno read(void* destination, unsigned long size, unsigned long& got) override;
    VOerrno readByte(unsigned char& byte) override;
    VOerrno write(const void* source, unsigned long size) override;
    VOerrno write(VoIStream& source, unsigned long size) override;
    VOerrno writeByte(unsigned char byte) override;
    VOerrno skip(unsigned long size) override;
    VOerrno reset() override;
    VOerrno flush() override { return VO_EOK; }
    VOerrno close() override { return VO_EOK; }
    VOerrno beginRead(void* destination, unsigned long size) override { return read(destination, size); }
    VOerrno beginRead(void* destination, unsigned long size, unsigned long& got) override {
        got = 0;
        return read(destination, size, got);
    }
    VOerrno beginWrite(const void* source, unsigned long size) override { return write(source, size); }
    VOerrno beginWrite(VoIStream& source, unsigned long size) override { return write(source, size); }
    VOerrno cancelPending() override { return VO_EOK; }
    std::uint64_t getSize() const override { return 0; }
    std::uint64_t getPosition() const override { return 0; }
    bool isOpen() const override { return false; }
    bool canSeek() const override { return false; }
    bool canRead() const override { return false; }
    bool canWrite() const override { return false; }

    // The process-wide instance.
    static VoStreamNull& instance();
};

}  // namespace vorn
