#include "zndx_utilities/VoZNDXStream2.h"

#include <cstring>

#include "ZNDX/Core/PMemory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoIWaitable.h"
#include "core/storage/VoStorageManager.h"
#include "core/transform/VoTransforms.h"
#include "zndx_utilities/VoZNDXStorageRegister.h"

namespace vorn {

// The older stream's type: registered, with no class behind it.
class VoZNDXStream {
public:
    static const ZNDX::PElement s_element;
};

const ZNDX::PElement VoZNDXStream::s_element(&ZNDX::PStream::s_element);
const ZNDX::PElement VoZNDXStream2::s_element(&ZNDX::PStream::s_element);

namespace {

constexpr unsigned kGzipMinimum = 11;

bool startsGzip(const unsigned char* data, std::uint64_t size) {
    return size >= kGzipMinimum && data[0] == 0x1F && data[1] == 0x8B && data[2] == 0x08;
}

}  // namespace

ZNDX::PStream* VoZNDXStream2::create(const char* name, const char* typeName, bool read) {
    VoZNDXStorageInterface* storageInterface = VoZNDXStorageRegister::it().findInterface(typeName);
    if (!storageInterface) return nullptr;
    VoZNDXStream2* stream = new VoZNDXStream2(name, typeName, read, *storageInterface);
    return stream;
}

VoZNDXStream2::VoZNDXStream2(const char* name, const char* typeName, bool read,
                             VoZNDXStorageInterface& storageInterface)
    : ZNDX::PStream(name, typeName, storageInterface.getBufferSize(), storageInterface.getBufferAlignment()),
      m_interface(storageInterface) {
    // "<interface>:<directory>" and the name give the directory, '/' and
    // the name.
    VoStringStatic<520> joined(typeName ? typeName : "");
    joined.append("/");
    joined.append(name ? name : "");
    const char* colon = std::strchr(joined.c_str(), ':');
    const char* path = colon ? colon + 1 : joined.c_str();
    if (std::strlen(path) >= m_path.getCapacity()) {
        m_status = ZNDX::PRESULT_FAILED;  // no job can have asked for it
        return;
    }
    m_path = path;
    if (m_status == ZNDX::PRESULT_OUT_OF_MEMORY) return;

    m_operation = m_interface.findOperation(m_path.c_str());
    if (!m_operation) {
        m_status = ZNDX::PRESULT_FAILED;
        return;
    }
    m_streamIdentifier = m_operation->m_streamIdentifier;
    if (!read) {
        m_flags |= kOpen;
        m_status = ZNDX::PRESULT_OK;
        return;
    }
    VoStorageManager& storage = m_interface.getStorageManager();
    const unsigned size = m_interface.getBufferSize();
    const unsigned alignment = m_interface.getBufferAlignment();
    for (unsigned slot = 0; slot < kSlots; ++slot) {
        m_buffers[slot] = static_cast<unsigned char*>(PMALLOC_ALIGNED(size, alignment));
        if (!m_buffers[slot]) {
            m_flags &= ~kOpen;
            m_status = ZNDX::PRESULT_OUT_OF_MEMORY;
            break;
        }
        m_descriptors[slot] = VoBuffer{m_buffers[slot], size};
        if (slot == 0)
            m_slotOps[0] = storage.read(m_path.c_str(), m_descriptors[0], 0, 0, m_operation->m_priority, false,
                                        m_streamIdentifier);
        else
            m_slotOps[slot] =
                storage.readNext(m_slotOps[slot - 1], m_descriptors[slot], 0, 0, false, false, m_streamIdentifier);
        if (!m_slotOps[slot]) {
            m_flags &= ~kOpen;
            m_status = ZNDX::PRESULT_FAILED;
            break;
        }
        if (slot == 0) {
            m_flags |= kOpen;
            m_status = ZNDX::PRESULT_OK;
        }
    }
    m_slot = kSlots - 1;
}

VoZNDXStream2::~VoZNDXStream2() {
    cancelSlots();
    for (unsigned char*& buffer : m_buffers) {
        ZNDX::PFree(buffer);
        buffer = nullptr;
    }
    if (m_zlib) Transform::voZlibDeinitialiseDecoder(*m_zlib);
    m_zlib = nullptr;
}

bool VoZNDXStream2::isType(const ZNDX::PElement& element) const { return getType().isA(element); }

void VoZNDXStream2::cancelSlots() {
    VoStorageManager& storage = m_interface.getStorageManager();
    for (VoStorageOpRef& op : m_slotOps)
        if (op) storage.cancel(op, m_streamIdentifier);
    for (VoStorageOpRef& op : m_slotOps)
        if (op) {
            op->wait(VO_INFINITE);
            op = nullptr;
        }
}

unsigned VoZNDXStream2::fail(VOerrno reason) {
    if (m_operation && m_operation->m_streamResult == VO_EOK) m_operation->m_streamResult = reason;
    m_ended = true;
    m_left = 0;
    return 0;
}

bool VoZNDXStream2::finishGzip(unsigned char* destination, unsigned count, unsigned& delivered) {
    // No input: the inflater gives what it holds, and fails when the data
    // stopped before the member's trailer.
    static const unsigned char kNoInput = 0;
    for (;;) {
        std::uint32_t out = count - delivered;
        std::uint32_t in = 0;
        if (out == 0) return true;
        if (Transform::voZlibDecode(*m_zlib, destination + delivered, out, &kNoInput, in) != VO_EOK) return false;
        if (out == 0) return true;
        delivered += out;
    }
}

unsigned VoZNDXStream2::getInternal(void* destination, unsigned count) {
    if (!m_operation) return 0;
    if (m_operation->isCancelled()) return fail(VO_ECANCELED);
    auto* out = static_cast<unsigned char*>(destination);
    unsigned delivered = 0;
    VoStorageManager& storage = m_interface.getStorageManager();
    for (;;) {
        while (m_left > 0 && delivered < count) {
            const unsigned char* in = m_buffers[m_slot] + m_offset;
            if (!(m_flags & kGzip)) {
                const unsigned n = count - delivered < m_left ? count - delivered : m_left;
                std::memcpy(out + delivered, in, n);
                delivered += n;
                m_offset += n;
                m_left -= n;
                continue;
            }
            std::uint32_t produced = count - delivered;
            std::uint32_t consumed = m_left;
            if (Transform::voZlibDecode(*m_zlib, out + delivered, produced, in, consumed) != VO_EOK)
                return fail(VO_EIO);
            delivered += produced;
            m_offset += consumed;
            m_left -= consumed;
            if (produced == 0 && consumed == 0) {
                // The member ended: another may follow, anything else is
                // ignored as gzip ignores it.
                if (m_left >= 2 && in[0] == 0x1F && in[1] == 0x8B && Transform::voZlibResetDecoder(*m_zlib) == VO_EOK)
                    continue;
                m_left = 0;
            }
        }
        if (delivered == count) return count;
        if (m_ended) {
            if ((m_flags & kGzip) && !finishGzip(out, count, delivered)) return fail(VO_EIO);
            return delivered;
        }

        m_slot = (m_slot + 1) % kSlots;
        VoStorageOpRef& op = m_slotOps[m_slot];
        if (!op) {
            // Nothing more was asked for: the file ended with the last chunk.
            m_ended = true;
            continue;
        }
        const VoIWaitable* waitables[2] = {&op->m_signal, &m_operation->m_cancelSignal};
        std::uint32_t index = 0;
        if (voWaitForMultiple(waitables, 2, VO_INFINITE, false, &index) != VO_EOK) return fail(VO_EIO);
        if (index == 1 || m_operation->isCancelled()) return fail(VO_ECANCELED);
        if (op->wait(VO_INFINITE) != VO_EOK) return fail(VO_EIO);

        const VOerrno result = op->m_result;
        if (result == VO_EFBIG) {
            // Keep two chunks requested: the next one goes into the slot
            // consumed last, after the newest request.
            const unsigned previous = (m_slot + kSlots - 1) % kSlots;
            const unsigned newest = (m_slot + 1) % kSlots;
            if (!m_slotOps[previous] && m_slotOps[newest]) {
                m_descriptors[previous] = VoBuffer{m_buffers[previous], m_interface.getBufferSize()};
                m_slotOps[previous] = storage.readNext(m_slotOps[newest], m_descriptors[previous], 0, 0, false, false,
                                                       m_streamIdentifier);
                if (!m_slotOps[previous]) return fail(VO_ENOMEM);
            }
        } else if (result == VO_EOK || result == VO_ERANGE) {
            // The last chunk: the device lets go of the file.
            if (storage.cancel(op, m_streamIdentifier) == VO_EINPROGRESS) {
                op->wait(VO_INFINITE);
                if (op->m_result != VO_EOK && op->m_result != VO_ECANCELED) return fail(VO_EIO);
            }
            m_ended = true;
        } else {
            return fail(result == VO_ECANCELED ? VO_ECANCELED : VO_EIO);
        }

        const std::uint64_t bytes = op->m_byteCount;
        op = nullptr;
        if (m_ended) cancelSlots();
        if (bytes == 0) {
            m_ended = true;
            continue;
        }
        m_left = static_cast<unsigned>(bytes);
        m_offset = 0;
        if (m_flags & kFirstChunk) {
            m_flags &= ~kFirstChunk;
            if (startsGzip(m_buffers[m_slot], bytes)) {
                VoIAllocPool* pool = VoMemorySystem::getSingleton();
                if (!pool || Transform::voZlibInitialiseDecoder(m_zlib, *pool, 15, Transform::ZLIB_COMPRESSION_GZIP) !=
                                 VO_EOK)
                    return fail(VO_ENOMEM);
                m_flags |= kGzip;
            }
        }
    }
}

bool VoZNDXStream2::skipInternal(unsigned) { return false; }

bool VoZNDXStream2::putInternal(const void*, unsigned) { return false; }

bool VoZNDXStream2::closeInternal() {
    cancelSlots();
    return true;
}

bool VoZNDXStream2::open(const char*, const char*, bool) { return isOpen(); }

}  // namespace vorn
