#pragma once
// Paging storage on one file with overlapped, unbuffered I/O: one request
// slot (an OVERLAPPED record and its event) per page. The file is deleted
// when the storage closes it.

#include "Tovrash/FileApi.h"
#include "Tovrash/WinTypes.h"
#include "paging/VoPagedBufferStorageInterface.h"

namespace vorn {

class VoPagedBufferStorageInterfaceDirect : public VoPagedBufferStorageInterface {
public:
    static constexpr unsigned int kPages = 4;
    static constexpr unsigned int kNameCapacity = 260;

    // A file that cannot be opened records VO_EIO and disables the storage:
    // every request then succeeds doing nothing.
    VoPagedBufferStorageInterfaceDirect(const char* fileName, bool enabled);
    ~VoPagedBufferStorageInterfaceDirect() override;
    VoPagedBufferStorageInterfaceDirect(const VoPagedBufferStorageInterfaceDirect&) = delete;
    VoPagedBufferStorageInterfaceDirect& operator=(const VoPagedBufferStorageInterfaceDirect&) = delete;

    VOerrno read(unsigned int page, unsigned long streamPos, unsigned char* memory) override;
    VOerrno write(unsigned int page, unsigned long streamPos, const unsigned char* memory) override;
    VOerrno wait(unsigned int page, unsigned int timeoutMs) override;
    VOerrno reset(unsigned int page) override;
    bool isPaging(unsigned int page) const override { return page < kPages && m_paging[page]; }
    unsigned long getGranularity() const override { return m_granularity; }
    unsigned long getPageAlignment() const override { return m_pageAlignment; }
    void setGranularity(unsigned long granularity) override { m_granularity = granularity; }
    // Sizes the file once to the whole capacity.
    VOerrno setPageInfo(unsigned long pageSize, unsigned long totalSize) override;
    bool isEnabled() const override { return m_enabled; }

    // Closes the file and deletes it (only a file this storage opened).
    VOerrno closeAndDelete();

private:
    VOerrno transfer(unsigned int page, unsigned long streamPos, unsigned char* memory, bool write);
    // Records the code and stops paging.
    VOerrno fail(VOerrno code);
    void drain();

    char m_fileName[kNameCapacity];
    bool m_enabled;
    bool m_opened = false;
    Tovrash::HANDLE m_file;
    unsigned long m_granularity;
    unsigned long m_pageAlignment;
    Tovrash::OVERLAPPED m_overlapped[kPages];
    bool m_paging[kPages] = {false, false, false, false};
};

}  // namespace vorn
