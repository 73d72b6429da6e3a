#include "Carbon/Win32/CWinResourceFile.h"

#include <algorithm>

namespace {

constexpr int kBadFormat = -206;
constexpr int kNoMemory = -108;
// Directory levels carry type, name and language; deeper trees and
// directories that refer back into themselves are damaged files.
constexpr int kMaxLevel = 8;
constexpr unsigned long long kMaxRecords = 1u << 20;

}  // namespace

struct CWinResourceFile::Walk {
    unsigned long long root = 0;  // file position of the resource directory
    CWinResourceID ids[3];        // type, name, language
    std::vector<unsigned long long> active;  // directories being walked
};

CWinResourceFile::CWinResourceFile() : mMap(true) {}

CWinResourceFile::~CWinResourceFile() { UnloadFile(); }

void CWinResourceFile::UnloadFile() {
    mMap.Close();
    mAddress = nullptr;
    mSize = 0;
    mSections.clear();
    mResources.clear();
}

int CWinResourceFile::LoadFile(const CFile& file) {
    UnloadFile();
    if (int status = mMap.Open(file, 0)) return status;
    const long long size = file.GetSize();
    void* address = size > 0 ? mMap.Map(0, 0, 0) : nullptr;
    if (!address) {
        // An empty file cannot be mapped, and is no PE file either.
        mMap.Close();
        return size == 0 ? kBadFormat : kNoMemory;
    }
    mAddress = static_cast<const unsigned char*>(address);
    mSize = static_cast<unsigned long long>(size);

    int status = kBadFormat;
    if (mSize >= 0x40 && Read16(0) == 0x5A4D) {
        const unsigned long long nt = Read32(0x3C);
        // Signature, file header and the optional header's magic.
        if (nt + 26 <= mSize && Read32(nt) == 0x00004550) {
            status = FindResources(Read16(nt + 24) == 0x20B, nt);
        }
    }
    if (status != 0) UnloadFile();
    return status;
}

unsigned CWinResourceFile::Read16(unsigned long long position) const {
    return static_cast<unsigned>(mAddress[position]) | (static_cast<unsigned>(mAddress[position + 1]) << 8);
}

unsigned CWinResourceFile::Read32(unsigned long long position) const {
    return Read16(position) | (Read16(position + 2) << 16);
}

bool CWinResourceFile::Inside(unsigned long long position, unsigned long long length) const {
    return position <= mSize && length <= mSize - position;
}

long long CWinResourceFile::RVAToFilePosition(unsigned rva) const {
    for (const Section& section : mSections) {
        if (section.virtualAddress <= rva &&
            static_cast<unsigned long long>(rva) < static_cast<unsigned long long>(section.virtualAddress) + section.size)
            return static_cast<long long>(rva - section.virtualAddress) + section.rawPointer;
    }
    return -1;
}

int CWinResourceFile::FindResources(bool pe32Plus, unsigned long long nt) {
    const unsigned long long directoryField = nt + (pe32Plus ? 152 : 136);
    if (!Inside(nt + 4, 20) || !Inside(directoryField, 4)) return kBadFormat;
    const unsigned sectionCount = Read16(nt + 6);
    const unsigned long long table = nt + 24 + Read16(nt + 20);
    const unsigned rva = Read32(directoryField);
    if (rva == 0 || sectionCount == 0 || !Inside(table, 40ull * sectionCount)) return kBadFormat;

    for (unsigned i = 0; i < sectionCount; ++i) {
        const unsigned long long entry = table + 40ull * i;
        const unsigned virtualSize = Read32(entry + 8);
        mSections.push_back({Read32(entry + 12), virtualSize ? virtualSize : Read32(entry + 16), Read32(entry + 20)});
    }
    const long long root = RVAToFilePosition(rva);
    if (root < 0 || !Inside(static_cast<unsigned long long>(root), 16)) return kBadFormat;

    Walk walk;
    walk.root = static_cast<unsigned long long>(root);
    walk.active.push_back(walk.root);
    const unsigned count = Read16(walk.root + 12) + Read16(walk.root + 14);
    if (!Inside(walk.root + 16, 8ull * count)) return kBadFormat;
    for (unsigned i = 0; i < count; ++i) {
        if (int status = ProcessEntry(walk, walk.root + 16 + 8ull * i, 1)) return status;
    }
    return 0;
}

int CWinResourceFile::ProcessEntry(Walk& walk, unsigned long long entry, int level) {
    // Every real resource has an 8-byte directory entry of its own, so more
    // records than the file has 8-byte pieces means directories are shared
    // to multiply the records: refused before it costs time and memory.
    if (level > kMaxLevel || mResources.size() >= kMaxRecords || mResources.size() >= mSize / 8) return kBadFormat;
    const unsigned nameField = Read32(entry);
    const unsigned offsetField = Read32(entry + 4);

    if (level <= 3) {
        CWinResourceID& id = walk.ids[level - 1];
        if (nameField & 0x80000000u) {
            const unsigned long long name = walk.root + (nameField & 0x7FFFFFFFu);
            if (!Inside(name, 2)) return kBadFormat;
            const unsigned length = Read16(name);
            if (!Inside(name + 2, 2ull * length)) return kBadFormat;
            std::u16string text(length, u'\0');
            for (unsigned i = 0; i < length; ++i) text[i] = static_cast<char16_t>(Read16(name + 2 + 2ull * i));
            id.SetID(CString(text.c_str(), static_cast<long>(length)));
        } else {
            id.SetID(nameField & 0x7FFFFFFFu);
        }
    }

    const unsigned long long target = walk.root + (offsetField & 0x7FFFFFFFu);
    if (offsetField & 0x80000000u) {
        if (std::find(walk.active.begin(), walk.active.end(), target) != walk.active.end()) return kBadFormat;
        if (!Inside(target, 16)) return kBadFormat;
        const unsigned count = Read16(target + 12) + Read16(target + 14);
        if (!Inside(target + 16, 8ull * count)) return kBadFormat;
        walk.active.push_back(target);
        for (unsigned i = 0; i < count; ++i) {
            if (int status = ProcessEntry(walk, target + 16 + 8ull * i, level + 1)) return status;
        }
        walk.active.pop_back();
        return 0;
    }

    if (!Inside(target, 16)) return kBadFormat;
    CWinResourceInfo info;
    info.SetType(walk.ids[0]);
    info.SetID(walk.ids[1]);
    info.SetLanguage(walk.ids[2]);
    info.SetOffset(RVAToFilePosition(Read32(target)));
    info.SetSize(Read32(target + 4));
    mResources.push_back(info);
    return 0;
}

bool CWinResourceFile::GetResourceInfo(const CWinResourceID& id, const CWinResourceID& type,
                                       CWinResourceInfo& info) const {
    for (const CWinResourceInfo& candidate : mResources) {
        if (candidate.GetID() == id && candidate.GetType() == type) {
            info = candidate;
            return true;
        }
    }
    return false;
}

const void* CWinResourceFile::GetResourceData(const CWinResourceInfo& info) const {
    if (!mAddress || info.GetOffset() < 0 || info.GetSize() < 0) return nullptr;
    // A data entry may claim more bytes than the file holds.
    if (!Inside(static_cast<unsigned long long>(info.GetOffset()), static_cast<unsigned long long>(info.GetSize())))
        return nullptr;
    return mAddress + info.GetOffset();
}
