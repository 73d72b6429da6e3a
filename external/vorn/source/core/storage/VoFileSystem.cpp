#include "core/storage/VoFileSystem.h"

#include <cstring>
#include <functional>

#include "core/cryptography/VoBigInt.h"
#include "core/cryptography/VoHashSHA256.h"
#include "core/cryptography/VoRSA.h"
#include "core/memory/VoIAllocPool.h"
#include "core/storage/VoIFileReader.h"

namespace vorn {

namespace {

using Entry = VoFileSystemTocEntry;
using Attributes = VoFileSystemTocEntryAttributes;

constexpr unsigned kHeaderSize = 256;
// Directory levels a patch may nest: paths are at most 259 characters, so
// no real tree comes near; a cycle through first-child links stops here.
constexpr std::uint32_t kMaxDepth = 260;

VOerrno fail(VOerrno code) { return voErrnoSilent(code); }

const VoFileSystemHeader* headerOf(const void* toc) { return static_cast<const VoFileSystemHeader*>(toc); }

bool fits(std::uint64_t offset, std::uint64_t count, std::uint64_t recordSize, std::uint64_t limit) {
    // count < 2^33 and recordSize <= 32: the product cannot overflow.
    return offset <= limit && count * recordSize <= limit - offset;
}

unsigned char lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

bool sameName(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (lower(static_cast<unsigned char>(*a)) != lower(static_cast<unsigned char>(*b))) return false;
        if (!*a) return true;
    }
}

// A string of the read-only part: it must end before the part does.
// `end` grows to just past its terminator.
bool validString(const std::uint8_t* base, std::uint64_t stringOffset, std::uint32_t name, std::uint64_t limit,
                 std::uint64_t& end) {
    const std::uint64_t at = stringOffset + name;
    if (at >= limit) return false;
    const void* terminator = std::memchr(base + at, 0, limit - at);
    if (!terminator) return false;
    const std::uint64_t after = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(terminator) - base) + 1;
    if (after > end) end = after;
    return true;
}

// Byte ranges [begin, end) of a TOC; an empty one shares no byte.
struct Span {
    std::uint64_t begin;
    std::uint64_t end;
};

bool overlap(Span a, Span b) { return a.begin < a.end && b.begin < b.end && a.begin < b.end && b.begin < a.end; }

// A volume name is joined to a folder: it must be one plain component.
bool plainComponent(const char* name) {
    return *name && !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strstr(name, "..");
}

// The key string is text of at most 64 characters; a full key has no
// terminator.
VOerrno setKeyFromHeader(VoAESKey& key, const void* header) {
    char text[65];
    const char* source = headerOf(header)->key;
    std::size_t length = 0;
    while (length < 64 && source[length]) {
        text[length] = source[length];
        ++length;
    }
    text[length] = 0;
    return key.setKey(text);
}

VOerrno hashRange(VoHashSHA256& hasher, const void* data, std::size_t count) {
    return count ? hasher.add(data, count) : VO_EOK;
}

}  // namespace

// ---------------------------------------------------------------- life

VoFileSystem::VoFileSystem(VoIAllocPool& pool, const VoRSAPublicKey& key) : m_pool(pool), m_publicKey(&key) {}

VoFileSystem::VoFileSystem(VoIAllocPool& pool) : m_pool(pool) {}

VoFileSystem::~VoFileSystem() {
    // A chained archive that ends first is unchained, with everything
    // applied after it, rather than left for the chain to reach.
    if (m_previous) {
        VoFileSystem* base = m_previous;
        while (base->m_previous) base = base->m_previous;
        while (m_previous) base->unpatch();
    }
    while (m_next) unpatch();
    release();
}

void VoFileSystem::release() {
    if (m_owned && m_toc) m_pool.deallocate(m_toc);
    m_toc = m_writable = nullptr;
    m_header = nullptr;
    m_entries = nullptr;
    m_attributes = nullptr;
    m_nodes = nullptr;
    m_nodeLinks = nullptr;
    m_strings = nullptr;
    m_blocks = nullptr;
    m_volumes = nullptr;
    m_hashes = nullptr;
    m_hashBlockCount = 0;
    m_chainVolumeCount = 0;
    m_chainEntryCount = 0;
    m_firstRoot = nullptr;
    m_owned = false;
    m_nodeCount = m_blockCount = 0;
}

// ---------------------------------------------------------------- header

bool VoFileSystem::validHeader(const void* header) {
    if (!header) return false;
    const VoFileSystemHeader* h = headerOf(header);
    return std::memcmp(h->magic, "VoFS", 4) == 0 && h->version == VoFileSystemHeader::kVersion;
}

unsigned VoFileSystem::getTocSize(const void* header) { return validHeader(header) ? headerOf(header)->tocSize : 0; }

VOerrno VoFileSystem::decryptHeader(const VoRSAPublicKey& key, const void* stored, void* header) {
    VoAESKey archiveKey;
    return decryptHeader(key, archiveKey, stored, header);
}

VOerrno VoFileSystem::decryptHeader(const VoRSAPublicKey& key, VoAESKey& archiveKey, const void* stored,
                                    void* header) {
    if (!stored || !header) return fail(VO_EINVAL);
    const std::int32_t bits = key.modulus.getBits();
    const std::uint32_t b = bits > 0 ? (static_cast<std::uint32_t>(bits) + 7) / 8 : 0;
    // The key string (bytes 36 .. 99) must come out of the RSA block, and
    // the rest must be whole AES blocks.
    if (b < 100 || b > kHeaderSize || (kHeaderSize - b) % 16 != 0) return fail(VO_EINVAL);
    const VoBigIntStatic<2048> c(true, stored, b);
    VoBigIntStatic<2048> m;
    const VoRSAEncrypt rsa(key);
    if (const VOerrno error = rsa.usePublicKey(c, m)) return error;
    auto* out = static_cast<unsigned char*>(header);
    m.getByteArray(out, b - 2);
    out[b - 2] = out[b - 1] = 0;
    if (const VOerrno error = setKeyFromHeader(archiveKey, header)) return error;
    const unsigned long stretch = kHeaderSize - b;
    if (stretch == 0) return VO_EOK;
    VoAESDecrypt aes(archiveKey);
    unsigned long plain = 0;
    if (const VOerrno error =
            aes.decryptNoHeader(stretch, static_cast<const unsigned char*>(stored) + b, stretch, out + b, &plain)) {
        return error;
    }
    return plain == stretch ? VO_EOK : fail(VO_EINVAL);
}

template <bool Encrypted>
VOerrno VoFileSystem::checkHash(const void* toc, unsigned size, const void* writable, unsigned writableSize) {
    if (!toc || size < (Encrypted ? 128u : 36u)) return fail(VO_EINVAL);
    const auto* bytes = static_cast<const std::uint8_t*>(toc);
    VoHashSHA256 hasher;
    VOerrno error = hasher.add(bytes, 4);
    if constexpr (Encrypted) {
        if (!error) error = hasher.add(bytes + 36, 126 - 36);
        if (!error) error = hashRange(hasher, bytes + 128, size - 128);
    } else {
        if (!error) error = hashRange(hasher, bytes + 36, size - 36);
        if (!error && writable) error = hashRange(hasher, writable, writableSize);
    }
    VoHashSHA256::Digest digest;
    if (!error) error = hasher.getDigest(digest);
    if (error) return error;
    return std::memcmp(digest.data, headerOf(toc)->digest, 32) == 0 ? VO_EOK : fail(VO_EPROGMISMATCH);
}

template VOerrno VoFileSystem::checkHash<false>(const void*, unsigned, const void*, unsigned);
template VOerrno VoFileSystem::checkHash<true>(const void*, unsigned, const void*, unsigned);

// ---------------------------------------------------------------- loading

template <>
VOerrno VoFileSystem::processToc<false>(const void* toc) {
    if (m_header) return fail(VO_EPERM);
    if (!validHeader(toc)) return fail(VO_EINVAL);
    const unsigned size = headerOf(toc)->tocSize;
    if (size < kHeaderSize) return fail(VO_EINVAL);
    if (const VOerrno error = checkHash<false>(toc, size, nullptr, 0)) return error;
    if (setKeyFromHeader(m_key, toc) != VO_EOK) return fail(VO_EINVAL);
    auto* copy = static_cast<std::uint8_t*>(m_pool.allocate(size, 8));
    if (!copy) return fail(VO_ENOMEM);
    std::memcpy(copy, toc, size);
    setUp(copy, nullptr, true);
    if (checkTables(size, size) != VO_EOK) {
        release();
        return fail(VO_EINVAL);
    }
    return VO_EOK;
}

template <>
VOerrno VoFileSystem::processToc<true>(const void* storedToc) {
    if (m_header) return fail(VO_EPERM);
    if (!storedToc || !m_publicKey) return fail(VO_EINVAL);
    alignas(8) std::uint8_t header[kHeaderSize];
    if (const VOerrno error = decryptHeader(*m_publicKey, m_key, storedToc, header)) return error;
    if (!validHeader(header)) return fail(VO_EINVAL);
    const unsigned size = headerOf(header)->tocSize;
    if (size < kHeaderSize || (size - kHeaderSize) % 16 != 0) return fail(VO_EINVAL);
    auto* copy = static_cast<std::uint8_t*>(m_pool.allocate(size, 8));
    if (!copy) return fail(VO_ENOMEM);
    std::memcpy(copy, header, kHeaderSize);
    VoAESDecrypt aes(m_key);
    unsigned long plain = 0;
    const unsigned long stretch = size - kHeaderSize;
    VOerrno error = stretch ? aes.decryptNoHeader(stretch, static_cast<const std::uint8_t*>(storedToc) + kHeaderSize,
                                                  stretch, copy + kHeaderSize, &plain)
                            : VO_EOK;
    if (!error && plain != stretch) error = fail(VO_EINVAL);
    if (!error) error = checkHash<true>(copy, size, nullptr, 0);
    if (!error) {
        setUp(copy, nullptr, true);
        if (checkTables(size, size) == VO_EOK) return VO_EOK;
        release();
        return fail(VO_EINVAL);
    }
    m_pool.deallocate(copy);
    return error;
}

VOerrno VoFileSystem::processToc(const void* readOnly, unsigned readOnlySize, void* writable, unsigned writableSize) {
    if (m_header) return fail(VO_EPERM);
    if (!readOnly || !writable || !validHeader(readOnly)) return fail(VO_EINVAL);
    // The header's size is the sum of the parts; the read-only part holds
    // at least the header.
    if (readOnlySize < kHeaderSize ||
        headerOf(readOnly)->tocSize != static_cast<std::uint64_t>(readOnlySize) + writableSize) {
        return fail(VO_EINVAL);
    }
    if (const VOerrno error = checkHash<false>(readOnly, readOnlySize, writable, writableSize)) return error;
    if (setKeyFromHeader(m_key, readOnly) != VO_EOK) return fail(VO_EINVAL);
    setUp(static_cast<std::uint8_t*>(const_cast<void*>(readOnly)), static_cast<std::uint8_t*>(writable), false);
    if (checkTables(readOnlySize, writableSize) != VO_EOK) {
        release();
        return fail(VO_EINVAL);
    }
    return VO_EOK;
}

void VoFileSystem::setUp(std::uint8_t* toc, std::uint8_t* writable, bool owned) {
    const VoFileSystemHeader* h = headerOf(toc);
    std::uint8_t* rw = writable ? writable : toc;
    m_toc = toc;
    m_writable = writable;
    m_owned = owned;
    m_header = h;
    m_entries = reinterpret_cast<const Entry*>(toc + h->entryOffset);
    m_attributes = reinterpret_cast<Attributes*>(rw + h->entryAttributeOffset);
    m_nodes = reinterpret_cast<const VoFileSystemTocNode*>(toc + h->nodeOffset);
    m_nodeLinks = reinterpret_cast<VoFileSystemTocNodeLinks*>(rw + h->nodeLinkOffset);
    m_strings = reinterpret_cast<const char*>(toc + h->stringOffset);
    m_blocks = reinterpret_cast<const VoFileSystemTocBlock*>(toc + h->blockOffset);
    m_volumes = reinterpret_cast<const VoFileSystemTocVolume*>(toc + h->volumeOffset);
    m_hashes = toc + h->hashOffset;
    m_next = nullptr;
    m_previous = nullptr;
    m_volumeBase = 0;
    m_entryBase = 0;
    m_chainVolumeCount = h->volumeCount;
    m_chainEntryCount = h->entryCount;
    m_firstRoot = m_entries;
    m_patching = false;
}

// Every offset, count and link the accessors follow without a check is
// checked here, once; links a patch rewrites are checked where they are
// followed. The hash block count is found on the way.
VOerrno VoFileSystem::checkTables(std::uint64_t readOnlySize, std::uint64_t writableSize) {
    const VoFileSystemHeader& h = *m_header;
    const std::uint64_t entries = h.entryCount;
    if (entries == 0) return VO_EINVAL;
    if (!fits(h.entryOffset, entries, sizeof(Entry), readOnlySize) ||
        !fits(h.entryAttributeOffset, entries, sizeof(Attributes), writableSize) ||
        h.stringOffset > readOnlySize) {
        return VO_EINVAL;
    }
    const std::uint64_t blockSize = std::uint64_t{h.blockUnits} * VoFileSystemHeader::kUnit;

    // Nodes: as many as the highest index needs.
    std::uint64_t nodes = 0;
    for (std::uint64_t i = 0; i < entries; ++i) {
        if (std::uint64_t{m_entries[i].node} + 1 > nodes) nodes = std::uint64_t{m_entries[i].node} + 1;
    }
    if (!fits(h.nodeOffset, nodes, sizeof(VoFileSystemTocNode), readOnlySize) ||
        !fits(h.nodeLinkOffset, nodes, sizeof(VoFileSystemTocNodeLinks), writableSize)) {
        return VO_EINVAL;
    }
    m_nodeCount = static_cast<std::uint32_t>(nodes);
    std::uint64_t stringEnd = h.stringOffset;
    for (std::uint64_t n = 0; n < nodes; ++n) {
        const VoFileSystemTocNode& node = m_nodes[n];
        if (node.firstChild >= entries || node.firstEntry >= entries || m_nodeLinks[n].nextSibling >= entries) {
            return VO_EINVAL;
        }
        if (!validString(m_toc, h.stringOffset, node.name, readOnlySize, stringEnd)) return VO_EINVAL;
        if (node.size && !blockSize) return VO_EINVAL;
    }

    // Volumes and the hash table.
    if (!fits(h.volumeOffset, h.volumeCount, sizeof(VoFileSystemTocVolume), readOnlySize)) return VO_EINVAL;
    const std::uint64_t hashSize = std::uint64_t{h.hashBlockUnits} * VoFileSystemHeader::kUnit;
    std::uint64_t hashes = 0;
    for (unsigned v = 0; v < h.volumeCount; ++v) {
        const VoFileSystemTocVolume& volume = m_volumes[v];
        if (!validString(m_toc, h.stringOffset, volume.name, readOnlySize, stringEnd)) return VO_EINVAL;
        if (!plainComponent(m_strings + volume.name) || volume.dataOffset > volume.size) return VO_EINVAL;
        if (hashSize) {
            const std::uint64_t data = volume.size - volume.dataOffset;
            hashes += data / hashSize + (data % hashSize != 0);
            // More digests than the TOC can hold: stop before the sum wraps.
            if (hashes > readOnlySize / 32) return VO_EINVAL;
        }
    }
    if (!fits(h.hashOffset, hashes, 32, readOnlySize)) return VO_EINVAL;
    m_hashBlockCount = hashes;

    // Entries and their blocks.
    std::uint64_t blocks = 0;
    for (std::uint64_t i = 0; i < entries; ++i) {
        const Entry& entry = m_entries[i];
        if (entry.nextDuplicate >= entries) return VO_EINVAL;
        const std::uint64_t size = m_nodes[entry.node].size;
        const std::uint64_t count = size ? (size + blockSize - 1) / blockSize : 0;
        if (std::uint64_t{entry.firstBlock} + count > blocks) blocks = std::uint64_t{entry.firstBlock} + count;
        if (!(m_attributes[i].flags & Attributes::kDirectory) && m_attributes[i].volume >= h.volumeCount) {
            return VO_EINVAL;
        }
    }
    if (!fits(h.blockOffset, blocks, sizeof(VoFileSystemTocBlock), readOnlySize)) return VO_EINVAL;
    m_blockCount = static_cast<std::uint32_t>(blocks);
    for (std::uint64_t i = 0; i < entries; ++i) {
        const Entry& entry = m_entries[i];
        const std::uint64_t size = m_nodes[entry.node].size;
        if (!size) continue;
        const std::uint64_t count = (size + blockSize - 1) / blockSize;
        std::uint32_t previous = 0;
        for (std::uint64_t b = 0; b < count; ++b) {
            const std::uint32_t end = m_blocks[entry.firstBlock + b].end;
            if (end < previous) return VO_EINVAL;
            previous = end;
        }
        // Stored bytes lie within the data of the entry's volume.
        if (m_attributes[i].flags & Attributes::kDirectory) continue;
        const VoFileSystemTocVolume& volume = m_volumes[m_attributes[i].volume];
        if (entry.start < volume.dataOffset || entry.start > volume.size || previous > volume.size - entry.start) {
            return VO_EINVAL;
        }
    }

    // Patching writes the attribute and node link tables: they may share no
    // byte with each other, nor, in a TOC of one piece, with a table checked
    // above or the hash table, or a later write would undo a check.
    const Span attributes{h.entryAttributeOffset, h.entryAttributeOffset + entries * sizeof(Attributes)};
    const Span links{h.nodeLinkOffset, h.nodeLinkOffset + nodes * sizeof(VoFileSystemTocNodeLinks)};
    if (overlap(attributes, links)) return VO_EINVAL;
    if (!m_writable) {
        const Span checked[] = {
            {h.entryOffset, h.entryOffset + entries * sizeof(Entry)},
            {h.nodeOffset, h.nodeOffset + nodes * sizeof(VoFileSystemTocNode)},
            {h.blockOffset, h.blockOffset + blocks * sizeof(VoFileSystemTocBlock)},
            {h.volumeOffset, h.volumeOffset + std::uint64_t{h.volumeCount} * sizeof(VoFileSystemTocVolume)},
            {h.hashOffset, h.hashOffset + hashes * 32},
            {h.stringOffset, stringEnd},
            {0, kHeaderSize},
        };
        for (const Span& table : checked)
            if (overlap(attributes, table) || overlap(links, table)) return VO_EINVAL;
    }
    return VO_EOK;
}

// ---------------------------------------------------------------- chain

std::uint32_t VoFileSystem::entryCount() const { return m_header ? m_header->entryCount : 0; }

bool VoFileSystem::holds(const Entry* entry) const {
    if (!m_header) return false;
    const std::less<const Entry*> before;
    return !before(entry, m_entries) && before(entry, m_entries + m_header->entryCount);
}

const VoFileSystem* VoFileSystem::ownerOf(const Entry* entry) const {
    for (const VoFileSystem* archive = this; archive; archive = archive->m_next) {
        if (archive->holds(entry)) return archive;
    }
    return nullptr;
}

const VoFileSystem* VoFileSystem::lastArchive() const {
    const VoFileSystem* archive = this;
    while (archive->m_next) archive = archive->m_next;
    return archive;
}

const Entry* VoFileSystem::atIndex(std::uint32_t index, const VoFileSystem*& owner) const {
    for (const VoFileSystem* archive = this; archive; archive = archive->m_next) {
        if (index >= archive->m_entryBase && index - archive->m_entryBase < archive->entryCount()) {
            owner = archive;
            return archive->m_entries + (index - archive->m_entryBase);
        }
    }
    return nullptr;
}

// Each step lands in a later archive of the chain, so the walk ends. A link
// that leads nowhere leaves the entry standing.
const Entry* VoFileSystem::resolve(const Entry* entry, const VoFileSystem*& holder) const {
    while ((holder->attributes(entry).flags & Attributes::kPatched) && holder->m_next) {
        const VoFileSystem* owner = nullptr;
        const Entry* newer = holder->m_next->atIndex(holder->links(entry).patch, owner);
        if (!newer) break;
        entry = newer;
        holder = owner;
    }
    return entry;
}

const Entry* VoFileSystem::resolved(const Entry& entry, const VoFileSystem*& holder) const {
    holder = ownerOf(&entry);
    return holder ? resolve(&entry, holder) : nullptr;
}

const Entry* VoFileSystem::nextVisible(const Entry* entry, const VoFileSystem* holder,
                                       const VoFileSystem*& owner) const {
    // Every step visits another entry of the chain: more steps than entries
    // means the list loops.
    for (std::uint64_t steps = std::uint64_t{m_entryBase} + m_chainEntryCount + 1; steps; --steps) {
        const std::uint32_t next = holder->links(entry).nextSibling;
        const std::uint32_t first = holder->node(entry).firstEntry;
        const bool last = holder->attributes(entry).flags & Attributes::kLastSibling;
        if (next == static_cast<std::uint32_t>(first + (last ? holder->m_entryBase : 0))) return nullptr;
        if (!last) {
            if (next >= holder->entryCount()) return nullptr;
            entry = holder->m_entries + next;
        } else {
            const VoFileSystem* at = nullptr;
            entry = atIndex(next, at);
            if (!entry) return nullptr;
            holder = at;
        }
        if (!(holder->attributes(entry).flags & Attributes::kPatched)) {
            owner = holder;
            return entry;
        }
    }
    return nullptr;
}

const Entry* VoFileSystem::firstChild(const Entry* entry, const VoFileSystem* holder) const {
    const VoFileSystemTocNode& node = holder->node(entry);
    return node.firstChild == node.firstEntry ? nullptr : holder->m_entries + node.firstChild;
}

const Entry* VoFileSystem::getPatchedEntryAndFileSystemByIndex(unsigned index, const VoFileSystem*& owner) const {
    const VoFileSystem* holder = nullptr;
    const Entry* entry = m_header ? atIndex(index, holder) : nullptr;
    if (!entry) return nullptr;
    entry = resolve(entry, holder);
    owner = holder;
    return entry;
}

const Entry* VoFileSystem::getNextSiblingEntryAndFileSystem(const Entry& entry, const VoFileSystem*& owner) const {
    const VoFileSystem* holder = nullptr;
    const Entry* current = resolved(entry, holder);
    return current ? nextVisible(current, holder, owner) : nullptr;
}

unsigned VoFileSystem::getNumPatches() const {
    unsigned count = 0;
    for (const VoFileSystem* archive = m_next; archive; archive = archive->m_next) ++count;
    return count;
}

// ---------------------------------------------------------------- patching

VOerrno VoFileSystem::patch(VoFileSystem& patchArchive, bool directoriesOnly) {
    if (!m_header || m_previous || m_volumeBase != 0 || m_entryBase != 0) return fail(VO_EPERM);
    VoFileSystem& p = patchArchive;
    // The patch must be loaded and stand alone: not this archive, not a base
    // with patches, not chained elsewhere.
    if (&p == this || !p.m_header || p.m_next || p.m_previous || p.m_entryBase || p.m_volumeBase ||
        p.m_header->version != m_header->version || p.m_header->blockUnits != m_header->blockUnits) {
        return fail(VO_EINVAL);
    }
    if (std::uint64_t{m_chainVolumeCount} + p.m_header->volumeCount > 0xFFFF ||
        std::uint64_t{m_chainEntryCount} + p.m_header->entryCount > 0xFFFFFFFFu) {
        return fail(VO_EINVAL);
    }
    if (std::memcmp(p.m_header->key, m_header->key, 64) != 0) {
        for (std::uint32_t b = 0; b < p.m_blockCount; ++b) {
            if (p.m_blocks[b].transformationType == 4) return fail(VO_EINVAL);
        }
    }
    for (VoFileSystem* archive = this; archive; archive = archive->m_next) archive->m_patching = true;
    const VoFileSystem* last = lastArchive();
    VOerrno error = merge(m_firstRoot, last, p, p.m_entries, directoriesOnly, 0);
    if (error) {
        restoreLinks(m_chainEntryCount, last);
    } else {
        // Chain-wide volume numbers, once the patch is accepted, so that a
        // refused patch keeps its own.
        for (std::uint32_t i = 0; i < p.m_header->entryCount; ++i) {
            p.m_attributes[i].volume = static_cast<std::uint16_t>(p.m_attributes[i].volume + m_chainVolumeCount);
        }
        p.m_volumeBase = m_chainVolumeCount;
        p.m_entryBase = m_chainEntryCount;
        for (VoFileSystem* archive = this; archive; archive = archive->m_next) {
            archive->m_firstRoot = p.m_entries;
            archive->m_chainVolumeCount = static_cast<std::uint16_t>(archive->m_chainVolumeCount + p.m_header->volumeCount);
            archive->m_chainEntryCount += p.m_header->entryCount;
        }
        VoFileSystem* tail = const_cast<VoFileSystem*>(last);
        tail->m_next = &p;
        p.m_previous = tail;
    }
    for (VoFileSystem* archive = this; archive; archive = archive->m_next) archive->m_patching = false;
    return error ? fail(error) : VO_EOK;
}

VOerrno VoFileSystem::merge(const Entry* baseList, const VoFileSystem* baseOwner, VoFileSystem& p,
                            const Entry* patchList, bool directoriesOnly, std::uint32_t depth) {
    if (depth > kMaxDepth) return VO_EINVAL;
    const Entry* cursor = baseList;
    const VoFileSystem* cursorOwner = baseOwner;
    const Entry* e = patchList;
    const Entry* lastEntry = nullptr;
    for (std::uint64_t steps = 0;; ++steps) {
        // A list of the patch longer than its entries loops.
        if (steps >= p.entryCount()) return VO_EINVAL;
        if (lastEntry) return VO_EINVAL;  // the last-sibling flag before the end
        const Attributes& ea = p.attributes(e);
        const bool directory = ea.flags & Attributes::kDirectory;
        const Entry* match = nullptr;
        const VoFileSystem* matchOwner = nullptr;
        if (baseList && (directory || !directoriesOnly)) {
            const char* name = p.m_strings + p.node(e).name;
            const Entry* b = baseList;
            const VoFileSystem* bo = baseOwner;
            if (bo->attributes(b).flags & Attributes::kPatched) b = nextVisible(b, bo, bo);
            for (std::uint64_t scan = std::uint64_t{m_chainEntryCount} + 1; b && scan; --scan) {
                if (sameName(bo->m_strings + bo->node(b).name, name)) {
                    match = b;
                    matchOwner = bo;
                    break;
                }
                b = nextVisible(b, bo, bo);
            }
        }
        if (match) {
            const Entry* m = resolve(match, matchOwner);
            const bool matchDirectory = matchOwner->attributes(m).flags & Attributes::kDirectory;
            if (directory != matchDirectory) return VO_EINVAL;
            if (directory) {
                const Entry* baseChildren = firstChild(m, matchOwner);
                const Entry* patchChildren = firstChild(e, &p);
                if (!baseChildren || !patchChildren) return VO_EINVAL;
                if (const VOerrno error =
                        merge(baseChildren, matchOwner, p, patchChildren, directoriesOnly, depth + 1)) {
                    return error;
                }
            }
            matchOwner->links(m).patch = m_chainEntryCount + p.indexOf(e);
            matchOwner->m_attributes[matchOwner->indexOf(m)].flags |= Attributes::kPatched;
            if (m == cursor) cursor = nextVisible(cursor, cursorOwner, cursorOwner);
        } else if (directory) {
            const Entry* patchChildren = firstChild(e, &p);
            if (!patchChildren) return VO_EINVAL;
            if (const VOerrno error = merge(nullptr, nullptr, p, patchChildren, directoriesOnly, depth + 1)) {
                return error;
            }
        }
        if (ea.flags & Attributes::kLastSibling) lastEntry = e;
        // The patch's own sibling step: it is not chained yet, so its
        // entry base is 0 and every link is its own.
        const std::uint32_t next = p.links(e).nextSibling;
        if (next == p.node(e).firstEntry) break;
        e = p.m_entries + next;
    }
    if (!lastEntry) return VO_EINVAL;
    VoFileSystemTocNodeLinks& links = p.links(lastEntry);
    if (cursor) {
        links.nextSibling = cursorOwner->m_entryBase + cursorOwner->indexOf(cursor);
    } else {
        links.nextSibling += m_chainEntryCount;
    }
    return VO_EOK;
}

// Links into entries numbered from firstRemoved on point at nothing: they
// become the node's own first entry again and the entry shows once more.
void VoFileSystem::restoreLinks(std::uint32_t firstRemoved, const VoFileSystem* last) {
    for (VoFileSystem* archive = this; archive; archive = archive->m_next) {
        const std::uint32_t count = archive->entryCount();
        for (std::uint32_t i = 0; i < count; ++i) {
            const Entry* entry = archive->m_entries + i;
            VoFileSystemTocNodeLinks& links = archive->links(entry);
            const std::uint32_t first = archive->node(entry).firstEntry;
            if (links.patch >= firstRemoved) links.patch = first;
            if (links.patch == first) archive->m_attributes[i].flags &= ~Attributes::kPatched;
        }
        if (archive == last) break;
    }
}

VOerrno VoFileSystem::unpatch() {
    if (!m_next) return fail(VO_EPERM);
    VoFileSystem* previous = this;
    while (previous->m_next->m_next) previous = previous->m_next;
    VoFileSystem* removed = previous->m_next;
    previous->m_next = nullptr;
    removed->m_previous = nullptr;
    for (VoFileSystem* archive = this; archive; archive = archive->m_next) {
        archive->m_firstRoot = previous->m_entries;
        archive->m_chainVolumeCount =
            static_cast<std::uint16_t>(archive->m_chainVolumeCount - removed->m_header->volumeCount);
        archive->m_chainEntryCount -= removed->m_header->entryCount;
    }
    restoreLinks(removed->m_entryBase, previous);
    return VO_EOK;
}

// ---------------------------------------------------------------- volumes

unsigned VoFileSystem::getNumVolumes() const { return m_header ? m_chainVolumeCount : 0; }

const VoFileSystem* VoFileSystem::volumeOwner(unsigned volume) const {
    for (const VoFileSystem* archive = this; archive && archive->m_header; archive = archive->m_next) {
        if (volume >= archive->m_volumeBase && volume - archive->m_volumeBase < archive->m_header->volumeCount) {
            return archive;
        }
    }
    return nullptr;
}

std::uint64_t VoFileSystem::getVolumeSize(unsigned volume) const {
    const VoFileSystem* archive = volumeOwner(volume);
    return archive ? archive->m_volumes[volume - archive->m_volumeBase].size : 0;
}

const char* VoFileSystem::getVolumeName(unsigned volume) const {
    const VoFileSystem* archive = volumeOwner(volume);
    return archive ? archive->m_strings + archive->m_volumes[volume - archive->m_volumeBase].name : nullptr;
}

std::uint32_t VoFileSystem::getVolumeDataOffset(unsigned volume) const {
    const VoFileSystem* archive = volumeOwner(volume);
    return archive ? archive->m_volumes[volume - archive->m_volumeBase].dataOffset : 0;
}

unsigned VoFileSystem::getUnpatchedNumVolumes() const { return m_header ? m_header->volumeCount : 0; }

std::uint64_t VoFileSystem::getUnpatchedVolumeSize(unsigned volume) const {
    return volume < getUnpatchedNumVolumes() ? m_volumes[volume].size : 0;
}

const char* VoFileSystem::getUnpatchedVolumeName(unsigned volume) const {
    return volume < getUnpatchedNumVolumes() ? m_strings + m_volumes[volume].name : nullptr;
}

std::uint32_t VoFileSystem::getUnpatchedVolumeDataOffset(unsigned volume) const {
    return volume < getUnpatchedNumVolumes() ? m_volumes[volume].dataOffset : 0;
}

std::uint32_t VoFileSystem::getUntransformedBlockSize() const {
    return m_header ? m_header->blockUnits * VoFileSystemHeader::kUnit : 0;
}

std::uint32_t VoFileSystem::getHashBlockSize() const {
    return m_header ? m_header->hashBlockUnits * VoFileSystemHeader::kUnit : 0;
}

std::uint32_t VoFileSystem::getSplitSize() const {
    return m_header ? m_header->splitUnits * VoFileSystemHeader::kUnit : 0;
}

VOerrno VoFileSystem::getHashDigest(std::uint64_t index, unsigned char* out, unsigned outSize) const {
    if (!m_header) return fail(VO_EPERM);
    if (!out || outSize < 32 || index >= m_hashBlockCount) return fail(VO_EINVAL);
    std::memcpy(out, m_hashes + index * 32, 32);
    return VO_EOK;
}

// ---------------------------------------------------------------- tree

const Entry* VoFileSystem::getFirstRootEntry() const { return m_header ? m_firstRoot : nullptr; }

const Entry* VoFileSystem::getEntryByPath(const char* path) const {
    if (!m_header || !path) return nullptr;
    if (*path == '/') ++path;
    const Entry* current = m_firstRoot;
    const VoFileSystem* holder = lastArchive();
    if (!*path) return current;
    // Each list is walked at most once per component, and a list that loops
    // is cut after as many steps as the chain has entries.
    for (;;) {
        bool descended = false;
        for (std::uint64_t steps = std::uint64_t{m_entryBase} + m_chainEntryCount + 1; current && steps; --steps) {
            const char* name = holder->m_strings + holder->node(current).name;
            std::size_t i = 0;
            while (name[i] && path[i] && lower(static_cast<unsigned char>(name[i])) ==
                                             lower(static_cast<unsigned char>(path[i]))) {
                ++i;
            }
            if (!name[i] && !path[i]) return current;
            if (!name[i] && path[i] == '/') {
                if (!path[i + 1]) return nullptr;
                const VoFileSystem* directoryHolder = holder;
                const Entry* directory = resolve(current, directoryHolder);
                current = firstChild(directory, directoryHolder);
                holder = directoryHolder;
                path += i + 1;
                descended = true;
                break;
            }
            current = nextVisible(current, holder, holder);
        }
        if (!descended || !current) return nullptr;
    }
}

const char* VoFileSystem::getName(const Entry& entry) const {
    const VoFileSystem* holder = nullptr;
    const Entry* e = resolved(entry, holder);
    return e ? holder->m_strings + holder->node(e).name : nullptr;
}

const Entry* VoFileSystem::getFirstChildEntry(const Entry& entry) const {
    const VoFileSystem* holder = nullptr;
    const Entry* e = resolved(entry, holder);
    return e ? firstChild(e, holder) : nullptr;
}

const Entry* VoFileSystem::getNextSiblingEntry(const Entry& entry) const {
    const VoFileSystem* owner = nullptr;
    return getNextSiblingEntryAndFileSystem(entry, owner);
}

const Entry* VoFileSystem::getFirstDuplicateEntry(const Entry& entry) const {
    const VoFileSystem* holder = nullptr;
    const Entry* e = resolved(entry, holder);
    return e ? holder->m_entries + holder->node(e).firstEntry : nullptr;
}

const Entry* VoFileSystem::getNextDuplicateEntry(const Entry& entry) const {
    const VoFileSystem* holder = nullptr;
    const Entry* e = resolved(entry, holder);
    if (!e || e->nextDuplicate == holder->indexOf(e)) return nullptr;
    return holder->m_entries + e->nextDuplicate;
}

const Entry* VoFileSystem::findClosestDuplicateEntry(const Entry& entry, unsigned block, std::uint64_t position,
                                                     unsigned volume) const {
    const VoFileSystem* holder = nullptr;
    const Entry* e = resolved(entry, holder);
    if (!e) return nullptr;
    const std::uint32_t first = holder->node(e).firstEntry;
    const Entry* best = holder->m_entries + first;
    if (best->nextDuplicate == first) return best;
    auto distance = [&](const Entry* d) -> std::uint64_t {
        if (holder->attributes(d).volume != volume) return ~std::uint64_t{0};
        const std::uint64_t start = holder->blockStart(d, block);
        return start > position ? start - position : position - start;
    };
    std::uint64_t bestDistance = distance(best);
    const Entry* d = best;
    // A chain longer than the archive's entries loops.
    for (std::uint32_t steps = holder->entryCount(); steps && d->nextDuplicate != holder->indexOf(d); --steps) {
        d = holder->m_entries + d->nextDuplicate;
        const std::uint64_t dd = distance(d);
        if (dd < bestDistance) {
            best = d;
            bestDistance = dd;
        }
    }
    return best;
}

// ---------------------------------------------------------------- entries

std::uint32_t VoFileSystem::blocksOf(const Entry* entry) const {
    const std::uint32_t size = node(entry).size;
    const std::uint32_t blockSize = m_header->blockUnits * VoFileSystemHeader::kUnit;
    return size ? static_cast<std::uint32_t>((std::uint64_t{size} + blockSize - 1) / blockSize) : 0;
}

std::uint32_t VoFileSystem::blockEnd(const Entry* entry, std::uint32_t block) const {
    return m_blocks[entry->firstBlock + block].end;
}

std::uint64_t VoFileSystem::blockStart(const Entry* entry, std::uint32_t block) const {
    if (block >= blocksOf(entry)) return 0;
    return entry->start + (block ? blockEnd(entry, block - 1) : 0);
}

std::uint32_t VoFileSystem::getSize(const Entry& entry) const {
    const VoFileSystem* holder = nullptr;
    const Entry* e = resolved(entry, holder);
    return e ? holder->node(e).size : 0;
}

std::uint32_t VoFileSystem::getSizeInVolume(const Entry& entry) const {
    const VoFileSystem* holder = nullptr;
    const Entry* e = resolved(entry, holder);
    if (!e) return 0;
    const std::uint32_t n = holder->blocksOf(e);
    return n ? holder->blockEnd(e, n - 1) : 0;
}

unsigned VoFileSystem::getVolume(const Entry& entry) const {
    const VoFileSystem* holder = nullptr;
    const Entry* e = resolved(entry, holder);
    return e ? holder->attributes(e).volume : 0;
}

std::uint64_t VoFileSystem::getStart(const Entry& entry) const {
    const VoFileSystem* holder = nullptr;
    const Entry* e = resolved(entry, holder);
    return e ? e->start : 0;
}

bool VoFileSystem::isTransformed(const Entry& entry) const {
    const VoFileSystem* holder = nullptr;
    const Entry* e = resolved(entry, holder);
    return e && (holder->attributes(e).flags & Attributes::kTransformed);
}

bool VoFileSystem::isCacheable(const Entry& entry) const {
    const VoFileSystem* holder = nullptr;
    const Entry* e = resolved(entry, holder);
    return e && (holder->attributes(e).flags & Attributes::kCacheable);
}

bool VoFileSystem::isDirectory(const Entry& entry) const {
    const VoFileSystem* holder = nullptr;
    const Entry* e = resolved(entry, holder);
    return e && (holder->attributes(e).flags & Attributes::kDirectory);
}

bool VoFileSystem::isDuplicated(const Entry& entry) const {
    const VoFileSystem* holder = nullptr;
    const Entry* e = resolved(entry, holder);
    return e && (holder->attributes(e).flags & Attributes::kDuplicated);
}

std::uint32_t VoFileSystem::getNumBlocks(const Entry& entry) const {
    const VoFileSystem* holder = nullptr;
    const Entry* e = resolved(entry, holder);
    return e ? holder->blocksOf(e) : 0;
}

std::uint64_t VoFileSystem::getBlockStart(const Entry& entry, unsigned block) const {
    const VoFileSystem* holder = nullptr;
    const Entry* e = resolved(entry, holder);
    return e ? holder->blockStart(e, block) : 0;
}

std::uint32_t VoFileSystem::getBlockSize(const Entry& entry, unsigned block) const {
    return getBlockRangeSize(entry, block, 1);
}

std::uint32_t VoFileSystem::getBlockRangeSize(const Entry& entry, unsigned firstBlock, unsigned count) const {
    const VoFileSystem* holder = nullptr;
    const Entry* e = resolved(entry, holder);
    if (!e || count == 0) return 0;
    const std::uint32_t n = holder->blocksOf(e);
    if (firstBlock >= n || count > n - firstBlock) return 0;
    const std::uint32_t begin = firstBlock ? holder->blockEnd(e, firstBlock - 1) : 0;
    return holder->blockEnd(e, firstBlock + count - 1) - begin;
}

std::uint32_t VoFileSystem::getBlockTransformationType(const Entry& entry, unsigned block) const {
    const VoFileSystem* holder = nullptr;
    const Entry* e = resolved(entry, holder);
    if (!e || block >= holder->blocksOf(e)) return 0;
    return holder->m_blocks[e->firstBlock + block].transformationType;
}

// ---------------------------------------------------------------- reading

namespace {

// One read of count bytes at offset into pool memory; the buffer is handed
// back on success and freed otherwise. Fewer bytes than needed is `shortCode`.
VOerrno readStretch(VoIFileReader& reader, VoIAllocPool& pool, std::uint64_t offset, std::uint64_t count,
                    std::uint64_t needed, unsigned alignment, const VoSignal* abortSignal, VOerrno shortCode,
                    std::uint8_t*& buffer) {
    buffer = nullptr;
    if (count > 0xFFFFFFFFu) return fail(VO_EINVAL);
    auto* memory = static_cast<std::uint8_t*>(pool.allocate(count, alignment ? alignment : 1));
    if (!memory) return fail(VO_ENOMEM);
    std::uint32_t bytes = 0;
    VOerrno error = reader.read(memory, offset, static_cast<std::uint32_t>(count), &bytes, abortSignal);
    if (!error) error = reader.wait(VO_INFINITE);
    if (!error) error = reader.getResult();
    if (!error && bytes < needed) error = fail(shortCode);
    if (error) {
        pool.deallocate(memory);
        return error;
    }
    buffer = memory;
    return VO_EOK;
}

std::uint64_t roundUp(std::uint64_t value, unsigned granularity) {
    return (value + granularity - 1) / granularity * granularity;
}

}  // namespace

VOerrno voReadFileSystem(VoFileSystem& archive, VoIFileReader& reader, VoIAllocPool& bufferPool,
                         unsigned long long offset, unsigned granularity, unsigned alignment,
                         const VoSignal* abortSignal) {
    if (granularity == 0) return fail(VO_EINVAL);
    const std::uint64_t p = offset % granularity;
    const std::uint64_t q = offset - p;
    std::uint8_t* buffer = nullptr;
    // A file too short for a header is no archive.
    if (const VOerrno error = readStretch(reader, bufferPool, q, roundUp(kHeaderSize + p, granularity),
                                          kHeaderSize + p, alignment, abortSignal, VO_EFTYPE, buffer)) {
        return error;
    }
    if (!VoFileSystem::validHeader(buffer + p)) {
        bufferPool.deallocate(buffer);
        return fail(VO_EFTYPE);
    }
    const std::uint64_t size = headerOf(buffer + p)->tocSize;
    bufferPool.deallocate(buffer);
    if (size < kHeaderSize) return fail(VO_EINVAL);
    // A TOC that runs past the end of the file is refused.
    if (const VOerrno error = readStretch(reader, bufferPool, q, roundUp(p + size, granularity), p + size, alignment,
                                          abortSignal, VO_EINVAL, buffer)) {
        return error;
    }
    const VOerrno result = archive.processToc<false>(buffer + p);
    bufferPool.deallocate(buffer);
    return result;
}

VOerrno voReadEncryptedFileSystem(VoFileSystem& archive, VoIFileReader& reader, VoIAllocPool& bufferPool,
                                  unsigned long long offset, unsigned granularity, unsigned alignment,
                                  const VoSignal* abortSignal) {
    const VoRSAPublicKey* key = archive.getPublicKey();
    if (!key || granularity == 0) return fail(VO_EINVAL);
    const std::uint64_t p = offset % granularity;
    const std::uint64_t q = offset - p;
    std::uint8_t* buffer = nullptr;
    if (const VOerrno error = readStretch(reader, bufferPool, q, roundUp(kHeaderSize + p, granularity),
                                          kHeaderSize + p, alignment, abortSignal, VO_EFTYPE, buffer)) {
        return error;
    }
    auto* header = static_cast<std::uint8_t*>(bufferPool.allocate(kHeaderSize, 8));
    if (!header) {
        bufferPool.deallocate(buffer);
        return fail(VO_ENOMEM);
    }
    VOerrno error = VoFileSystem::decryptHeader(*key, buffer + p, header);
    bufferPool.deallocate(buffer);
    if (!error && !VoFileSystem::validHeader(header)) error = fail(VO_EFTYPE);
    const std::uint64_t size = error ? 0 : headerOf(header)->tocSize;
    bufferPool.deallocate(header);
    if (error) return error;
    if (size < kHeaderSize) return fail(VO_EINVAL);
    if ((error = readStretch(reader, bufferPool, q, roundUp(p + size, granularity), p + size, alignment, abortSignal,
                             VO_EINVAL, buffer))) {
        return error;
    }
    error = archive.processToc<true>(buffer + p);
    bufferPool.deallocate(buffer);
    return error;
}

}  // namespace vorn
