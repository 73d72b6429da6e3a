#include "Carbon/System/CUniqueID.h"

#include <random>

#include "Dizi/NMutex.h"

namespace {

// A full-period generator over the 15-bit range: an LCG modulo 2^15 with an
// odd increment and a multiplier of the form 4k+1 visits all 32,768 states
// once per cycle; a fixed bijective scramble makes the ids look random. Seeded
// per process so ids differ from run to run. Guarded by the registry lock.
class IDSource {
public:
    IDSource() {
        unsigned int seed[2] = {0x1234, 0x0F0F};
        try {
            std::random_device device;
            seed[0] = device();
            seed[1] = device();
        } catch (...) {
            // No entropy source: a fixed start still gives unique ids.
        }
        mState = seed[0] & 0x7FFF;
        mIncrement = (seed[1] & 0x7FFF) | 1;
    }

    unsigned int Next() {
        mState = (mState * 0x41CDu + mIncrement) & 0x7FFF;
        unsigned int x = mState;
        x ^= x >> 7;
        x = (x * 0x2F35u) & 0x7FFF;
        x ^= x >> 8;
        return x;
    }

private:
    unsigned int mState;
    unsigned int mIncrement;
};

IDSource& GetSource() {
    static IDSource source;
    return source;
}

}  // namespace

std::unordered_map<unsigned int, CUniqueID*>& CUniqueID::GetMap() {
    static auto* map = new std::unordered_map<unsigned int, CUniqueID*>;  // outlives every static object
    return *map;
}

NMutex& CUniqueID::GetMutex() {
    static auto* mutex = new NMutex;
    return *mutex;
}

void CUniqueID::Register() {
    NMutexLock lock(GetMutex());
    auto& map = GetMap();
    mID = 0;
    if (map.size() >= kMaxID) return;  // every id is live
    // One cycle of the source covers every value, so this ends within 32,768 steps.
    for (unsigned int step = 0; step <= kMaxID; ++step) {
        unsigned int id = GetSource().Next();
        if (id != 0 && map.find(id) == map.end()) {
            map.emplace(id, this);
            mID = id;
            return;
        }
    }
}

CUniqueID::CUniqueID() : mID(0) { Register(); }

CUniqueID::CUniqueID(const CUniqueID&) : mID(0) { Register(); }

CUniqueID& CUniqueID::operator=(const CUniqueID&) { return *this; }

CUniqueID::~CUniqueID() {
    if (mID == 0) return;
    NMutexLock lock(GetMutex());
    auto& map = GetMap();
    auto it = map.find(mID);
    if (it != map.end() && it->second == this) map.erase(it);
}

CUniqueID* CUniqueID::GetObject(unsigned int id) {
    NMutexLock lock(GetMutex());
    auto& map = GetMap();
    auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
}
