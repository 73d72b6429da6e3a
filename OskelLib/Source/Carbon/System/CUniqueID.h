#pragma once
// Gives each object that embeds it a process-unique number in 1 to 32,767
// and finds the object again by that number (the Windows emulation's thread
// ids are these).
//
// Ids come from their own generator under the registry lock, not from the
// game's run-time rand, so drawing ids never shifts the game's random
// sequence. The generator walks every number of the range once before it
// repeats any, so an id that was just freed is not handed out again soon
// (a stale id does not find a new object) and a draw always ends: when all
// 32,767 ids are live the new object gets id 0 and is not registered.

#include <cstddef>
#include <cstdint>
#include <unordered_map>

class NMutex;

class CUniqueID {
public:
    static constexpr unsigned int kMaxID = 0x7FFF;

    CUniqueID();
    // A copy is another object: it draws its own id.
    CUniqueID(const CUniqueID& other);
    CUniqueID& operator=(const CUniqueID& other);
    virtual ~CUniqueID();

    unsigned int GetUniqueID() const { return mID; }
    // The live object registered under the id, or null.
    static CUniqueID* GetObject(unsigned int id);

private:
    void Register();

    static std::unordered_map<unsigned int, CUniqueID*>& GetMap();
    static NMutex& GetMutex();

    unsigned int mID;
};
