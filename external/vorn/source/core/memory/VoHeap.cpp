#include "core/memory/VoHeap.h"

#include <algorithm>
#include <cstdarg>
#include <initializer_list>
#include <cstring>

#include "TovrashWindows.h"
#include "core/kernel/VoLog.h"
#include "core/memory/VoAllocPoolBase.h"
#include "core/memory/VoIAllocPool.h"
#include "core/memory/VoVirtualMemoryCommitter.h"
#include "core/memory/VoVirtualMemoryManager.h"

namespace vorn {

namespace {

constexpr std::uint64_t kMask28 = (std::uint64_t{1} << 28) - 1;
constexpr std::uint64_t kMaxClass = 20;
constexpr std::uint32_t kFreePattern = 0xFF80BAAD;
constexpr char kStartMarker[32] = "[BLOCKSTART] Bound checked mem.";
constexpr char kEndMarker[32] = "[BLOCKEND] Bound checked mem.  ";

// The heap's only way out to the engine trace.
void heapTrace(const char* format, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    int written = Tovrash::tovrash_vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (written < 0 && std::memchr(text, 0, sizeof text)) return;
    text[sizeof text - 1] = 0;
    voTrace("%s", text);
}

std::uint64_t roundUp(std::uint64_t value, std::uint64_t unit) { return (value + unit - 1) & ~(unit - 1); }
std::uintptr_t addr(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

using FreeNode = VoHeap::FreeNode;
using UsedHeader = VoHeap::UsedHeader;

std::uint64_t units(const FreeNode* n) { return n->packed & kMask28; }
// Best alignment class and largest size below a node, as one comparable value.
std::uint64_t subtreeValues(const FreeNode* n) { return n->packed & (((std::uint64_t{1} << 61) - 1) & ~kMask28); }
std::uint64_t bestClass(const FreeNode* n) { return (n->packed >> 28) & 0x1F; }
std::uint64_t largest(const FreeNode* n) { return (n->packed >> 33) & kMask28; }
int balance(const FreeNode* n) {
    int b = static_cast<int>(n->packed >> 61);
    return b >= 4 ? b - 8 : b;
}
void setBalance(FreeNode* n, int b) {
    n->packed = (n->packed & ~(std::uint64_t{7} << 61)) | (static_cast<std::uint64_t>(b & 7) << 61);
}
void setUnits(FreeNode* n, std::uint64_t u) { n->packed = (n->packed & ~kMask28) | u; }

// Trailing zero bits of the address behind the header, kept within 16 bytes to 1 MiB.
std::uint64_t ownClass(const FreeNode* n) {
    std::uint64_t zeros = static_cast<std::uint64_t>(__builtin_ctzll(addr(n) + VoHeap::kUnit));
    return std::clamp<std::uint64_t>(zeros, 4, kMaxClass);
}

std::uint64_t usedBytes(const UsedHeader* h) { return h->packed & kMask28; }
std::uint64_t usedGap(const UsedHeader* h) { return (h->packed >> 28) & 0xFF; }
std::uint64_t usedRounded(const UsedHeader* h) { return h->packed >> 36; }
std::uint64_t packUsed(std::uint64_t bytes, std::uint64_t gap, std::uint64_t rounded) {
    return bytes | (gap << 28) | (rounded << 36);
}
bool isRecord(const UsedHeader* h) { return h->older && h->older == h->newer; }

void formatSize(char (&out)[32], std::uint64_t size) {
    if (size <= 1023)
        Tovrash::tovrash_snprintf(out, sizeof out, "%ubytes", static_cast<unsigned>(size));
    else if (size <= 0xFFFFF)
        Tovrash::tovrash_snprintf(out, sizeof out, "%.1fkb", static_cast<double>(size) / 1024.0);
    else if (size <= 0x3FFFFFFF)
        Tovrash::tovrash_snprintf(out, sizeof out, "%.1fmb", static_cast<double>(size) / 1048576.0);
    else
        Tovrash::tovrash_snprintf(out, sizeof out, "%.1fgb", static_cast<double>(size) / 1073741824.0);
    out[sizeof out - 1] = 0;
}

}  // namespace

VoHeap::VoHeap(void* start, std::uint64_t size, std::uint32_t flags, std::uint64_t minFreeSize)
    : m_start(static_cast<std::uint8_t*>(start)),
      m_size(size),
      m_alignedStart(reinterpret_cast<std::uint8_t*>(roundUp(addr(start), kUnit))),
      m_usableSize(0),
      m_flags(flags),
      m_minFreeSize(roundUp(minFreeSize, kUnit)) {
    std::uint64_t rounding = static_cast<std::uint64_t>(m_alignedStart - m_start);
    if (size > rounding) m_usableSize = (size - rounding) & ~(kUnit - 1);
}

VOerrno VoHeap::commit(void* address, std::uint64_t size) {
    if (!m_committer || !m_committer->m_manager) return VO_EOK;
    return m_committer->m_manager->commitAddressSpace(address, size);
}

VOerrno VoHeap::decommit(void* address, std::uint64_t size) {
    if (!m_committer || !m_committer->m_manager) return VO_EOK;
    VOerrno result = m_committer->m_manager->decommitAddressSpace(address, size);
    if (result != VO_EOK) voErrnoSilent(result);
    return result;
}

VOerrno VoHeap::initialise(VoVirtualMemoryCommitter* committer) {
    if (hasBlocks()) return voErrnoSilent(VO_EPERM);
    // A free block's size field holds fewer than 2^28 units.
    if (!m_start || m_usableSize == 0 || m_usableSize / kUnit >= kFreeUnitLimit) return voErrnoSilent(VO_EINVAL);
    m_committer = committer;
    if (commit(m_alignedStart, kUnit) != VO_EOK) {
        m_freeRoot = nullptr;
        return voErrnoSilent(VO_EFAULT);
    }
    m_markerSize = (m_flags & kPoolFlagBoundsCheck) ? kUnit : 0;
    m_usedHead = nullptr;
    m_freeRoot = nullptr;
    insertNode(reinterpret_cast<FreeNode*>(m_alignedStart), m_usableSize / kUnit);
    m_used = 0;
    m_overhead = m_size - m_usableSize;
    return VO_EOK;
}

// ---- the tree ----

void VoHeap::recompute(FreeNode* n) {
    std::uint64_t big = units(n);
    std::uint64_t cls = ownClass(n);
    for (const FreeNode* child : {n->left, n->right}) {
        if (!child) continue;
        big = std::max(big, largest(child));
        cls = std::max(cls, bestClass(child));
    }
    n->packed = (n->packed & ((std::uint64_t{7} << 61) | kMask28)) | (cls << 28) | (big << 33);
}

// Balance factors follow the general rotation rules, so one routine serves
// both insertion and removal.
FreeNode* VoHeap::rotateLeft(FreeNode* a, FreeNode* b) {
    a->right = b->left;
    b->left = a;
    int ab = balance(a), bb = balance(b);
    int na = ab - 1 - std::max(bb, 0);
    int nb = bb - 1 + std::min(na, 0);
    setBalance(a, na);
    setBalance(b, nb);
    recompute(a);
    recompute(b);
    return b;
}

FreeNode* VoHeap::rotateRight(FreeNode* a, FreeNode* b) {
    a->left = b->right;
    b->right = a;
    int ab = balance(a), bb = balance(b);
    int na = ab + 1 - std::min(bb, 0);
    int nb = bb + 1 + std::max(na, 0);
    setBalance(a, na);
    setBalance(b, nb);
    recompute(a);
    recompute(b);
    return b;
}

FreeNode* VoHeap::rotateLeftRight(FreeNode* a, FreeNode* b) {
    a->left = rotateLeft(b, b->right);
    return rotateRight(a, a->left);
}

FreeNode* VoHeap::rotateRightLeft(FreeNode* a, FreeNode* b) {
    a->right = rotateRight(b, b->left);
    return rotateLeft(a, a->right);
}

FreeNode* VoHeap::rebalance(FreeNode* n) {
    if (balance(n) > 1) {
        FreeNode* r = n->right;
        return balance(r) >= 0 ? rotateLeft(n, r) : rotateRightLeft(n, r);
    }
    FreeNode* l = n->left;
    return balance(l) <= 0 ? rotateRight(n, l) : rotateLeftRight(n, l);
}

void VoHeap::search(const void* address, Path& path) {
    int depth = 0;
    FreeNode** link = &m_freeRoot;
    while (*link && *link != address) {
        FreeNode* cur = *link;
        path.links[depth] = link;
        path.before[depth] = subtreeValues(cur);
        path.dirs[depth] = addr(address) > addr(cur);
        link = path.dirs[depth] ? &cur->right : &cur->left;
        ++depth;
    }
    path.depth = depth;
    path.slot = link;
}

// Recomputes the subtree values from `level` up; stops where they did not change.
void VoHeap::refreshFrom(Path& path, int level) {
    for (int i = level; i >= 0; --i) {
        recompute(*path.links[i]);
        if (subtreeValues(*path.links[i]) == path.before[i]) return;
    }
}

void VoHeap::insertAt(Path& path, FreeNode* node, std::uint64_t sizeUnits) {
    node->left = node->right = nullptr;
    node->packed = sizeUnits;
    node->reserved = 0;
    recompute(node);
    *path.slot = node;

    bool grew = true;
    for (int i = path.depth - 1; i >= 0; --i) {
        FreeNode* cur = *path.links[i];
        if (grew) {
            int b = balance(cur) + (path.dirs[i] ? 1 : -1);
            setBalance(cur, b);
            if (b == 0) {
                grew = false;
            } else if (b == 2 || b == -2) {
                *path.links[i] = rebalance(cur);
                grew = false;
            }
        }
        recompute(*path.links[i]);
        if (!grew && subtreeValues(*path.links[i]) == path.before[i]) return;
    }
}

void VoHeap::insertNode(FreeNode* node, std::uint64_t sizeUnits) {
    Path path;
    search(node, path);
    insertAt(path, node, sizeUnits);
}

void VoHeap::detachAt(Path& path) {
    FreeNode** link = path.slot;
    FreeNode* node = *link;
    int depth = path.depth;
    // Below this level the heir's own values are stale: no early stop there.
    int stopFloor = depth - 1;
    if (!node->right) {
        *link = node->left;
    } else {
        // The leftmost node of the right subtree takes the node's place.
        const int nodeDepth = depth;
        stopFloor = nodeDepth;
        path.links[depth] = link;
        path.before[depth] = subtreeValues(node);
        path.dirs[depth] = 1;
        ++depth;
        FreeNode** slot = &node->right;
        while ((*slot)->left) {
            path.links[depth] = slot;
            path.before[depth] = subtreeValues(*slot);
            path.dirs[depth] = 0;
            ++depth;
            slot = &(*slot)->left;
        }
        FreeNode* heir = *slot;
        *slot = heir->right;
        heir->left = node->left;
        heir->right = node->right;
        setBalance(heir, balance(node));
        *link = heir;
        if (depth > nodeDepth + 1) path.links[nodeDepth + 1] = &heir->right;
    }

    bool shrank = true;
    for (int i = depth - 1; i >= 0; --i) {
        FreeNode* cur = *path.links[i];
        if (shrank) {
            int b = balance(cur) + (path.dirs[i] ? -1 : 1);
            setBalance(cur, b);
            if (b == 1 || b == -1) {
                shrank = false;
            } else if (b == 2 || b == -2) {
                FreeNode* child = b > 0 ? cur->right : cur->left;
                if (balance(child) == 0) shrank = false;
                *path.links[i] = rebalance(cur);
            }
        }
        recompute(*path.links[i]);
        if (!shrank && i <= stopFloor && subtreeValues(*path.links[i]) == path.before[i]) return;
    }
}

// `node` takes the place of the node at the path's slot: nothing lies
// between the two in address order.
void VoHeap::replaceAt(Path& path, FreeNode* node, std::uint64_t sizeUnits) {
    FreeNode* old = *path.slot;
    const std::uint64_t oldValues = subtreeValues(old);
    node->left = old->left;
    node->right = old->right;
    node->packed = sizeUnits;
    node->reserved = 0;
    setBalance(node, balance(old));
    recompute(node);
    *path.slot = node;
    if (subtreeValues(node) != oldValues) refreshFrom(path, path.depth - 1);
}

void VoHeap::resizeAt(Path& path, std::uint64_t sizeUnits) {
    FreeNode* node = *path.slot;
    const std::uint64_t oldValues = subtreeValues(node);
    setUnits(node, sizeUnits);
    recompute(node);
    if (subtreeValues(node) != oldValues) refreshFrom(path, path.depth - 1);
}

bool VoHeap::fits(const FreeNode* node, std::uint64_t roundedSize, std::uint64_t alignment) const {
    std::uintptr_t block = addr(node);
    std::uintptr_t payload = roundUp(block + m_markerSize + kUnit, alignment);
    return units(node) * kUnit >= (payload - block) + roundedSize + m_markerSize;
}

FreeNode* VoHeap::getFreeBlock(std::uint64_t roundedSize, std::uint64_t alignment) const {
    // A subtree is skipped when even its best block cannot hold the request:
    // header, markers, payload, and without markers one unit of gap when no
    // block below is aligned as asked.
    // Classes stop at 1 MiB: a block of that class may lie on any larger
    // boundary, so at the cap only the block itself can tell.
    const std::uint64_t need = (roundedSize + kUnit + 2 * m_markerSize) / kUnit;
    auto passes = [&](const FreeNode* n) {
        std::uint64_t estimate = need;
        const std::uint64_t cls = bestClass(n);
        if (m_markerSize == 0 && cls < kMaxClass && (std::uint64_t{1} << cls) < alignment) ++estimate;
        return largest(n) >= estimate;
    };
    FreeNode* stack[kMaxDepth];
    int top = 0;
    FreeNode* cur = m_freeRoot;
    while (cur || top) {
        while (cur && passes(cur)) {
            stack[top++] = cur;
            cur = cur->left;
        }
        if (!top) break;
        cur = stack[--top];
        if (fits(cur, roundedSize, alignment)) return cur;
        cur = cur->right;
    }
    return nullptr;
}

void VoHeap::createFreeBlock(std::uint8_t* address, std::uint64_t size) {
    // Free neighbours are merged at once, so a free block only ever borders
    // used blocks, and the descent to the new address passes both candidates.
    Path path;
    search(address, path);
    int beforeLevel = -1, afterLevel = -1;
    for (int i = 0; i < path.depth; ++i) (path.dirs[i] ? beforeLevel : afterLevel) = i;
    FreeNode* before = beforeLevel >= 0 ? *path.links[beforeLevel] : nullptr;
    FreeNode* after = afterLevel >= 0 ? *path.links[afterLevel] : nullptr;
    const bool mergeBefore = before && addr(before) + units(before) * kUnit == addr(address);
    const bool mergeAfter = after && addr(address) + size == addr(after);
    m_used -= size;
    auto* node = reinterpret_cast<FreeNode*>(address);
    if (mergeAfter) {
        const std::uint64_t afterUnits = units(after);
        path.depth = afterLevel;
        path.slot = path.links[afterLevel];
        if (mergeBefore) {
            detachAt(path);
            decommit(after, kUnit);
            search(before, path);
            resizeAt(path, units(before) + (size / kUnit) + afterUnits);
            decommit(address, kUnit);
        } else {
            replaceAt(path, node, size / kUnit + afterUnits);
            decommit(after, kUnit);
        }
        return;
    }
    if (mergeBefore) {
        setUnits(before, units(before) + size / kUnit);
        refreshFrom(path, beforeLevel);
        decommit(address, kUnit);
        return;
    }
    insertAt(path, node, size / kUnit);
}

VOerrno VoHeap::releaseFreeBlockVirtualMemory(FreeNode* node) {
    if (!m_committer || !node) return VO_EOK;
    VOerrno first = releaseFreeBlockVirtualMemory(node->left);
    VOerrno right = releaseFreeBlockVirtualMemory(node->right);
    if (first == VO_EOK) first = right;
    VOerrno own = decommit(node, kUnit);
    return first == VO_EOK ? own : first;
}

void VoHeap::releaseAll() {
    if (m_committer) {
        for (UsedHeader* h = m_usedHead; h; h = h->older) decommit(h, usedBytes(h));
        releaseFreeBlockVirtualMemory(m_freeRoot);
    }
    m_freeRoot = nullptr;
    m_usedHead = nullptr;
    m_used = 0;
}

// ---- blocks ----

void VoHeap::writeMarker(std::uint8_t* at, const char* text) const {
    std::memcpy(at, text, std::min<std::uint64_t>(m_markerSize, sizeof kStartMarker));
}

void* VoHeap::allocateAligned(std::uint64_t size, std::uint64_t alignment) {
    if (size > kMaxRequest || !m_freeRoot) return nullptr;
    if (alignment < kUnit) alignment = kUnit;
    if (alignment & (alignment - 1)) return nullptr;
    const std::uint64_t rounded = roundUp(size ? size : 1, kUnit);
    FreeNode* node = getFreeBlock(rounded, alignment);
    if (!node) return nullptr;

    auto* block = reinterpret_cast<std::uint8_t*>(node);
    const std::uint64_t freeSize = units(node) * kUnit;
    auto* payload = reinterpret_cast<std::uint8_t*>(roundUp(addr(block) + m_markerSize + kUnit, alignment));
    std::uint8_t* header = payload - m_markerSize - kUnit;
    const std::uint64_t gap = static_cast<std::uint64_t>(header - block);
    const std::uint64_t base = rounded + 2 * m_markerSize + kUnit;
    const std::uint64_t tail = freeSize - gap - base;
    // The used header keeps an absorbed gap in 8 bits and the block in 28:
    // what would not fit becomes a free block of its own.
    const bool absorbGap = gap && gap < m_minFreeSize && gap < kGapLimit;
    bool absorbTail = tail && tail < m_minFreeSize;
    std::uint64_t blockSize = base + (absorbGap ? gap : 0);
    if (blockSize >= kUsedSizeLimit) return nullptr;
    if (absorbTail && blockSize + tail >= kUsedSizeLimit) absorbTail = false;
    if (absorbTail) blockSize += tail;
    std::uint8_t* used = absorbGap ? block : header;
    std::uint8_t* gapBlock = gap && !absorbGap ? block : nullptr;
    std::uint8_t* tailBlock = tail && !absorbTail ? payload + rounded + m_markerSize : nullptr;

    // Take every page first: a failed commit leaves the heap as it was.
    if (m_committer) {
        VOerrno result = commit(used, blockSize);
        if (result != VO_EOK) {
            heapTrace("###\n### FATAL ERROR: createUsedBlock/useAddressSpace(block=%p, blockSize=%llu) failed (%s). "
                      "Out of physical memory or Virtual memory problem ###\n###\n",
                      static_cast<void*>(used), static_cast<unsigned long long>(blockSize), voErrnoString(result));
            return nullptr;
        }
        std::uint8_t* headers[2] = {gapBlock, tailBlock};
        for (int i = 0; i < 2; ++i) {
            if (!headers[i]) continue;
            result = commit(headers[i], kUnit);
            if (result == VO_EOK) continue;
            heapTrace("###\n### FATAL ERROR: createFreeBlock/useAddressSpace(newNode=%p, size=%llu) failed (%s). "
                      "Out of physical memory or Virtual memory problem ###\n###\n",
                      static_cast<void*>(headers[i]), static_cast<unsigned long long>(kUnit), voErrnoString(result));
            if (i == 1 && gapBlock) decommit(gapBlock, kUnit);
            decommit(used, blockSize);
            return nullptr;
        }
    }

    // The block leaves the tree; a split-off gap keeps its place (same
    // address), else a split-off tail takes it (nothing lies between).
    Path path;
    search(node, path);
    if (gapBlock) {
        resizeAt(path, gap / kUnit);
        if (tailBlock) insertNode(reinterpret_cast<FreeNode*>(tailBlock), tail / kUnit);
    } else if (tailBlock) {
        replaceAt(path, reinterpret_cast<FreeNode*>(tailBlock), tail / kUnit);
    } else {
        detachAt(path);
    }
    decommit(node, kUnit);
    m_used += blockSize;

    auto* h = reinterpret_cast<UsedHeader*>(used);
    h->older = m_usedHead;
    h->newer = nullptr;
    if (m_usedHead) m_usedHead->newer = h;
    m_usedHead = h;
    h->packed = packUsed(blockSize, absorbGap ? gap : 0, rounded);
    h->reserved = 0;
    if (absorbGap) {
        auto* redirect = reinterpret_cast<UsedHeader*>(header);
        redirect->older = redirect->newer = h;
        redirect->packed = gap;
        redirect->reserved = 0;
    }
    if (absorbTail) {
        auto* record = reinterpret_cast<UsedHeader*>(payload + rounded + m_markerSize);
        record->older = record->newer = h;
        record->packed = tail;
        record->reserved = 0;
    }
    if (m_markerSize) {
        writeMarker(payload - m_markerSize, kStartMarker);
        writeMarker(payload + rounded, kEndMarker);
    }
    m_overhead += blockSize - rounded;
    if (m_flags & kPoolFlagZeroFill) voPoolFillZero(payload, size);
    if (m_flags & kPoolFlagPatternFill) voPoolFillPattern32(payload, size, 0x7F80BEEF);
    return payload;
}

bool VoHeap::locate(const void* address, Located& found) const {
    const std::uintptr_t a = addr(address);
    const std::uintptr_t low = addr(m_alignedStart);
    const std::uintptr_t high = low + m_usableSize;
    if ((a & (kUnit - 1)) || a < low + kUnit + m_markerSize || a > high) return false;
    auto* candidate = reinterpret_cast<UsedHeader*>(a - m_markerSize - kUnit);
    if (!isReadable(candidate)) return false;
    UsedHeader* h = candidate;
    found.gap = 0;
    found.tail = 0;
    if (isRecord(candidate)) {
        h = candidate->older;
        found.gap = candidate->packed & kMask28;
        if (addr(h) < low || addr(h) >= addr(candidate) || (addr(h) & (kUnit - 1)) || !isReadable(h) ||
            isRecord(h) || usedGap(h) != found.gap || addr(h) + found.gap != addr(candidate))
            return false;
    }
    const std::uint64_t rounded = usedRounded(h);
    const std::uint64_t bytes = usedBytes(h);
    if (addr(h) + bytes > high || bytes < kUnit) return false;
    if (!isListed(h)) return false;
    if (m_flags & kPoolFlagVerifyFree) {
        const UsedHeader* u = m_usedHead;
        while (u && u != h) u = u->older;
        if (!u) return false;
    }
    const std::uint64_t base = rounded + 2 * m_markerSize + kUnit + found.gap;
    if (bytes != base) {
        const std::uintptr_t recordAt = a + rounded + m_markerSize;
        if (recordAt + kUnit > high) return false;
        auto* record = reinterpret_cast<const UsedHeader*>(recordAt);
        if (record->older != h || record->newer != h || base + (record->packed & kMask28) != bytes) return false;
        found.tail = record->packed & kMask28;
    }
    found.header = h;
    return true;
}

bool VoHeap::isReadable(const void* header) const {
    if (!m_committer || !m_committer->m_manager) return true;
    const VoVirtualMemoryManager& manager = *m_committer->m_manager;
    const std::uintptr_t base = addr(manager.getBase());
    if (addr(header) < base || addr(header) - base >= manager.getSize()) return false;
    // A 32-byte header never straddles a page.
    return manager.getPageReferences((addr(header) - base) / manager.getPageSize()) != 0;
}

bool VoHeap::isListed(const UsedHeader* h) const {
    // Freeing re-links a block's neighbours past it, so a freed header's
    // stale links no longer lead back to it.
    const std::uintptr_t low = addr(m_alignedStart);
    const std::uintptr_t high = low + m_usableSize;
    auto valid = [&](const UsedHeader* p) {
        return addr(p) >= low && addr(p) + kUnit <= high && !(addr(p) & (kUnit - 1)) && isReadable(p);
    };
    if (h->newer) {
        if (!valid(h->newer) || h->newer->older != h) return false;
    } else if (m_usedHead != h) {
        return false;
    }
    return !h->older || (valid(h->older) && h->older->newer == h);
}

VOerrno VoHeap::deallocate(void* address) {
    if (addr(address) < addr(m_start) || addr(address) >= addr(m_start) + m_size) return voErrnoSilent(VO_EINVAL);
    Located found;
    if (!locate(address, found)) return voErrnoSilent(VO_EINVAL);
    UsedHeader* h = found.header;
    const std::uint64_t bytes = usedBytes(h);
    const std::uint64_t rounded = usedRounded(h);

    // The block's first page keeps the new free header: take that reference
    // before the block's own references go.
    if (m_committer) {
        VOerrno result = commit(h, kUnit);
        if (result != VO_EOK) return voErrnoSilent(result);
    }
    m_overhead -= bytes - rounded;
    if (m_flags & kPoolFlagPatternFree)
        voPoolFillPattern32(static_cast<std::uint8_t*>(address) - m_markerSize, rounded + 2 * m_markerSize,
                            kFreePattern);
    if (h->newer) h->newer->older = h->older;
    else m_usedHead = h->older;
    if (h->older) h->older->newer = h->newer;
    decommit(h, bytes);
    createFreeBlock(reinterpret_cast<std::uint8_t*>(h), bytes);
    return VO_EOK;
}

VOerrno VoHeap::reallocDown(void* address, std::uint64_t newSize) {
    Located found;
    if (addr(address) < addr(m_start) || addr(address) >= addr(m_start) + m_size || !locate(address, found))
        return voErrnoSilent(VO_EINVAL);
    UsedHeader* h = found.header;
    auto* payload = static_cast<std::uint8_t*>(address);
    const std::uint64_t bytes = usedBytes(h);
    const std::uint64_t rounded = usedRounded(h);
    const std::uint64_t newRounded = roundUp(newSize ? newSize : 1, kUnit);
    if (newRounded > rounded) return voErrnoSilent(VO_EFBIG);
    const std::uint64_t released = rounded - newRounded + found.tail;
    if (released == 0 || released < m_minFreeSize) return VO_EOK;
    const std::uint64_t newBytes = bytes - released;
    std::uint8_t* tailStart = payload + newRounded + m_markerSize;

    if (m_committer) {
        VOerrno result = commit(tailStart, kUnit);
        if (result == VO_EOK) {
            result = commit(h, newBytes);
            if (result != VO_EOK) decommit(tailStart, kUnit);
        }
        if (result != VO_EOK) return voErrnoSilent(result);
        decommit(h, bytes);
    }
    if (m_markerSize) std::memset(payload + rounded, 0xFE, m_markerSize);
    h->packed = packUsed(newBytes, usedGap(h), newRounded);
    m_overhead = m_overhead - (bytes - rounded) + (newBytes - newRounded);
    if (m_markerSize) writeMarker(payload + newRounded, kEndMarker);
    createFreeBlock(tailStart, released);
    return VO_EOK;
}

// ---- queries ----

std::uint64_t VoHeap::getLargestFreeBlock(std::uint64_t alignment) const {
    if (!m_freeRoot) return m_usedHead ? 0 : (m_size > kUnit ? m_size - kUnit : 0);
    if (alignment < kUnit) alignment = kUnit;
    std::uint64_t best = 0;
    const FreeNode* stack[kMaxDepth];
    int top = 0;
    stack[top++] = m_freeRoot;
    while (top) {
        const FreeNode* n = stack[--top];
        std::uint64_t size = units(n) * kUnit;
        std::uint64_t lead = roundUp(addr(n) + m_markerSize + kUnit, alignment) - addr(n);
        if (size > lead + m_markerSize) best = std::max(best, size - lead - m_markerSize);
        if (n->left) stack[top++] = n->left;
        if (n->right) stack[top++] = n->right;
    }
    return best > kUnit ? best - kUnit : 0;
}

std::uint64_t VoHeap::getAllocationSize(const void* address) const {
    Located found;
    if (!locate(address, found)) return 0;
    return usedRounded(found.header);
}

VOerrno VoHeap::checkTree() const {
    // Order, merging, balance and subtree values, walked recursively: the
    // depth is bounded by the tree height.
    const std::uintptr_t low = addr(m_start);
    const std::uintptr_t high = low + m_size;
    std::uint64_t freeBytes = 0;
    std::uintptr_t lastEnd = 0;
    bool ok = true;
    auto walk = [&](auto& self, const FreeNode* n) -> int {
        if (!n || !ok) return 0;
        for (const FreeNode* child : {n->left, n->right})
            if (child && (addr(child) < low || addr(child) >= high)) {
                ok = false;
                return 0;
            }
        int hl = self(self, n->left);
        if (!ok) return 0;
        if (addr(n) < lastEnd + (lastEnd ? 1 : 0) || units(n) == 0) ok = false;
        lastEnd = addr(n) + units(n) * kUnit;
        freeBytes += units(n) * kUnit;
        int hr = self(self, n->right);
        std::uint64_t big = units(n), cls = ownClass(n);
        for (const FreeNode* child : {n->left, n->right})
            if (child) {
                big = std::max(big, largest(child));
                cls = std::max(cls, bestClass(child));
            }
        if (hr - hl != balance(n) || big != largest(n) || cls != bestClass(n)) ok = false;
        return 1 + std::max(hl, hr);
    };
    walk(walk, m_freeRoot);
    if (ok && m_freeRoot && lastEnd > addr(m_alignedStart) + m_usableSize) ok = false;
    if (ok && m_freeRoot && freeBytes + m_used != m_usableSize) ok = false;
    return ok ? VO_EOK : VO_EFAULT;
}

VOerrno VoHeap::checkIntegrity() const {
    if (checkTree() != VO_EOK) return voErrnoSilent(VO_EFAULT);
    const std::uintptr_t low = addr(m_start);
    const std::uintptr_t high = low + m_size;
    auto inRange = [&](const void* p) { return !p || (addr(p) >= low && addr(p) < high); };
    for (const UsedHeader* h = m_usedHead; h; h = h->older) {
        if (!inRange(h->older) || !inRange(h->newer) || (h->older && h->older->newer != h))
            return voErrnoSilent(VO_EFAULT);
        if (!m_markerSize) continue;
        const std::uint8_t* payload = reinterpret_cast<const std::uint8_t*>(h) + usedGap(h) + kUnit + m_markerSize;
        if (std::strncmp(reinterpret_cast<const char*>(payload - m_markerSize), kStartMarker, m_markerSize) != 0 ||
            std::strncmp(reinterpret_cast<const char*>(payload + usedRounded(h)), kEndMarker, m_markerSize) != 0)
            return VO_EAUTH;
    }
    return VO_EOK;
}

void VoHeap::dumpStats(const char* label) const {
    std::uint64_t wasted = 0, usedCount = 0, largestUsed = 0, smallestUsed = ~std::uint64_t{0};
    for (const UsedHeader* h = m_usedHead; h; h = h->older) {
        ++usedCount;
        wasted += usedBytes(h) - usedRounded(h);
        largestUsed = std::max(largestUsed, usedBytes(h));
        smallestUsed = std::min(smallestUsed, usedBytes(h));
    }
    std::uint64_t freeCount = 0, largestFree = 0, smallestFree = ~std::uint64_t{0};
    const FreeNode* stack[kMaxDepth];
    int top = 0;
    if (m_freeRoot) stack[top++] = m_freeRoot;
    while (top) {
        const FreeNode* n = stack[--top];
        ++freeCount;
        std::uint64_t size = units(n) * kUnit;
        std::uint64_t cost = 2 * m_markerSize + kUnit;
        size = size > cost ? size - cost : 0;
        largestFree = std::max(largestFree, size);
        smallestFree = std::min(smallestFree, size);
        if (n->left) stack[top++] = n->left;
        if (n->right) stack[top++] = n->right;
    }
    char a[32], b[32];
    heapTrace("\n\n--- Ozu VoHeap Statistics ----------------------------------\n");
    heapTrace("Heap Name:\t\t\t\t'%s'\n", label ? label : "");
    formatSize(a, m_size);
    heapTrace("Capacity:\t\t\t\t%s\n", a);
    formatSize(a, m_used);
    heapTrace("Usage:\t\t\t\t\t%.2f%% (%s allocated)\n",
              m_size ? static_cast<double>(static_cast<float>(m_used) * 100.0f / static_cast<float>(m_size)) : 0.0, a);
    formatSize(a, wasted);
    heapTrace("Wasted:\t\t\t\t\t%s (%.2f%% of usage)\n", a,
              m_used ? static_cast<double>(static_cast<float>(wasted) * 100.0f / static_cast<float>(m_used)) : 0.0);
    heapTrace("Block Count:\t\t\t%u used blocks, %u free blocks\n", static_cast<unsigned>(usedCount),
              static_cast<unsigned>(freeCount));
    formatSize(a, largestFree);
    formatSize(b, smallestFree);
    heapTrace("Largest free block:\t\t%s\n", a);
    heapTrace("Smallest free block:\t%s\n", b);
    formatSize(a, freeCount ? (m_usableSize - m_used) / freeCount : 0);
    heapTrace("Average free size:\t\t%s\n", a);
    formatSize(a, largestUsed);
    formatSize(b, smallestUsed);
    heapTrace("Largest used block:\t\t%s\n", a);
    heapTrace("Smallest used block:\t%s\n", b);
    formatSize(a, usedCount ? m_used / usedCount : 0);
    heapTrace("Average used size:\t\t%s\n", a);
    heapTrace("-------------------------------------------------------------------\n\n");
}

}  // namespace vorn
