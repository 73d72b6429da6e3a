#include "paging/VoPagedBuffer.h"

#include <cstdint>
#include <cstring>

#include "Tovrash/WinBase.h"

namespace vorn {

VoPagedBuffer::VoPagedBuffer(VoIAllocPool& pool, unsigned long memorySize, VoPagedBufferStorageInterface& storage,
                             unsigned long maxSize, bool useStorage)
    : m_pool(pool), m_useStorage(useStorage), m_storage(storage) {
    m_block = static_cast<unsigned char*>(m_pool.allocate(memorySize, 1));
    unsigned char* start = m_block;
    if (m_block) {
        const unsigned long alignment = storage.getPageAlignment() ? storage.getPageAlignment() : 1;
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(m_block);
        const unsigned long lost = static_cast<unsigned long>((alignment - address % alignment) % alignment);
        if (lost < memorySize) {
            start = m_block + lost;
            const unsigned long granularity = storage.getGranularity() ? storage.getGranularity() : 1;
            m_pageSize = (memorySize - lost) / kPages;
            m_pageSize -= m_pageSize % granularity;
        }
    }
    for (unsigned int i = 0; i < kPages; ++i)
        m_pages[i] = Page{m_pageSize ? start + i * m_pageSize : nullptr, i * m_pageSize, 0, 0};
    if (m_pageSize) {
        m_capacity = maxSize - maxSize % m_pageSize;
        m_maxPages = maxSize / m_pageSize;
    }
    if (m_storage.setPageInfo(m_pageSize, m_capacity) != VO_EOK) m_useStorage = false;
}

VoPagedBuffer::~VoPagedBuffer() {
    // A transfer still running reads or fills the block.
    waitForPendingOperations();
    for (unsigned int page = 0; page < kPages; ++page) m_storage.reset(page);
    m_storage.invalidatePageInfo();
    if (m_block) m_pool.deallocate(m_block);
}

VOerrno VoPagedBuffer::waitForPage(unsigned int page) {
    if (!m_storage.isPaging(page)) return VO_EOK;
    VOerrno result = m_storage.poll(page);
    while (result == VO_EINPROGRESS) {
        Tovrash::Sleep(1);
        result = m_storage.poll(page);
    }
    m_storage.reset(page);
    if (result != VO_EOK) m_failed = true;
    return result;
}

VOerrno VoPagedBuffer::waitForPendingOperations() {
    VOerrno result = VO_EOK;
    for (unsigned int page = 0; page < kPages; ++page) {
        if (!m_storage.isPaging(page)) continue;
        while ((result = m_storage.poll(page)) == VO_EINPROGRESS) Tovrash::Sleep(1);
    }
    return result;
}

void VoPagedBuffer::pageOut(unsigned int page) {
    if (m_failed) return;
    waitForPage(page);
    if (m_failed) return;
    Page& p = m_pages[page];
    if (p.streamPosition / m_pageSize >= m_maxPages) {
        m_failed = true;
        return;
    }
    std::memset(p.memory + p.fill, 0xCD, m_pageSize - p.fill);
    if (m_useStorage && m_storage.write(page, p.streamPosition, p.memory) != VO_EOK) m_failed = true;
}

void VoPagedBuffer::pageIn(unsigned int page, unsigned long offset) {
    const unsigned long start = offset - offset % m_pageSize;
    Page& p = m_pages[page];
    if (offset > m_length || p.streamPosition == start) return;
    const bool failedBefore = m_failed;
    waitForPage(page);
    if (failedBefore) return;
    if (m_useStorage && m_storage.read(page, start, p.memory) != VO_EOK) m_failed = true;
    p.streamPosition = start;
    p.cursor = offset % m_pageSize;
    p.fill = m_pageSize;
}

VOerrno VoPagedBuffer::writeIntoPage(const unsigned char* data, unsigned long size) {
    Page& c = m_pages[m_currentPage];
    waitForPage(m_currentPage);
    if (m_failed) return VO_ENOBUFS;
    std::memcpy(c.memory + c.cursor, data, size);
    c.cursor += size;
    c.fill = c.cursor;
    m_position += size;
    if (m_length < m_position) m_length = m_position;
    return VO_EOK;
}

VOerrno VoPagedBuffer::writeData(const void* data, unsigned long size) {
    if (!m_pageSize) return VO_ENOBUFS;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    VOerrno result = VO_EOK;
    for (;;) {
        Page& c = m_pages[m_currentPage];
        const unsigned long room = m_pageSize - c.cursor;
        if (room >= size) {
            if (size) result = writeIntoPage(bytes, size);
            break;
        }
        if (room) {
            if ((result = writeIntoPage(bytes, room)) != VO_EOK) break;
            bytes += room;
            size -= room;
        }
        pageOut(m_currentPage);
        const unsigned int next = (m_currentPage + 1) % kPages;
        if (waitForPage(next) != VO_EOK || m_failed) {
            m_failed = true;
            result = VO_ENOBUFS;
            break;
        }
        m_pages[next] = Page{m_pages[next].memory, c.streamPosition + m_pageSize, 0, 0};
        m_currentPage = next;
    }
    // A write that ends exactly at the capacity has stored every byte of
    // the stream: only bytes beyond it are refused.
    return m_position > m_capacity ? VO_ENOBUFS : result;
}

bool VoPagedBuffer::mayFetch(unsigned int page) {
    return !m_storage.isPaging(page) || m_storage.poll(page) == VO_EOK;
}

VOerrno VoPagedBuffer::readFromPage(unsigned char* data, unsigned long size, DirectionHint hint) {
    Page& c = m_pages[m_currentPage];
    waitForPage(m_currentPage);
    std::memcpy(data, c.memory + c.cursor, size);
    c.cursor += size;
    m_position += size;
    const unsigned long next = c.streamPosition + m_pageSize;
    const unsigned int q = (m_currentPage + 1) % kPages;
    if (m_pages[q].streamPosition != next && next < m_length &&
        ((hint == Forward && mayFetch(q)) || c.cursor == c.fill))
        pageIn(q, next);
    return VO_EOK;
}

VOerrno VoPagedBuffer::readData(void* data, unsigned long size, DirectionHint hint) {
    if (!m_pageSize || size > m_length || m_position > m_length - size) return VO_EFAULT;
    unsigned char* bytes = static_cast<unsigned char*>(data);
    VOerrno result = VO_EOK;
    for (;;) {
        Page& c = m_pages[m_currentPage];
        const unsigned long available = c.fill - c.cursor;
        if (available >= size) {
            if (size) result = readFromPage(bytes, size, hint);
            break;
        }
        if (c.fill != m_pageSize) {
            result = VO_EFAULT;
            break;
        }
        if (available) {
            readFromPage(bytes, available, hint);
            bytes += available;
            size -= available;
        }
        m_currentPage = (m_currentPage + 1) % kPages;
        m_pages[m_currentPage].cursor = 0;
        waitForPage(m_currentPage);
    }
    // As for writes: the read that ends exactly at the capacity is whole.
    return m_position > m_capacity ? VO_EFAULT : result;
}

VOerrno VoPagedBuffer::peekData(void* data, unsigned long size, DirectionHint hint) {
    const unsigned long position = m_position;
    const VOerrno result = readData(data, size, hint);
    setBufferPosition(position, Forward);
    return result;
}

void VoPagedBuffer::setBufferPosition(unsigned long position, DirectionHint hint) {
    if (position > m_length || !m_pageSize) return;
    unsigned int holder = kPages;
    for (unsigned int i = 0; i < kPages; ++i)
        if (m_pages[i].streamPosition <= position && position < m_pages[i].streamPosition + m_pageSize) holder = i;
    if (holder < kPages) {
        m_currentPage = holder;
        waitForPage(holder);
        m_pages[holder].cursor = position - m_pages[holder].streamPosition;
    } else {
        pageIn(m_currentPage, position);
        waitForPage(m_currentPage);
    }
    const Page& c = m_pages[m_currentPage];
    if (hint == Forward) {
        const unsigned long next = c.streamPosition + m_pageSize;
        const unsigned int target = (m_currentPage + 1) % kPages;
        if (m_pages[target].streamPosition != next && next < m_length && mayFetch(target)) pageIn(target, next);
    } else if (c.streamPosition != 0) {
        const unsigned long previous = c.streamPosition - m_pageSize;
        const unsigned int target = (m_currentPage + kPages - 1) % kPages;
        if (m_pages[target].streamPosition != previous && previous < m_length && mayFetch(target))
            pageIn(target, previous);
    }
    m_position = position;
}

VOerrno VoPagedBuffer::flush() {
    if (!m_pageSize) return VO_ENOBUFS;
    pageOut(m_currentPage);
    return m_failed ? VO_ENOBUFS : VO_EOK;
}

void VoPagedBuffer::reset() {
    for (unsigned int i = 0; i < kPages; ++i) {
        waitForPage(i);
        m_pages[i] = Page{m_pages[i].memory, i * m_pageSize, 0, 0};
    }
    m_failed = false;
    m_length = 0;
    m_currentPage = 0;
    m_position = 0;
}

}  // namespace vorn
