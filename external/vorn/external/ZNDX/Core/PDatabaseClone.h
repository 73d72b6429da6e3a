#pragma once
// Cloning with links: a link from a clone ends at the clone of its target
// when the target is cloned in the same operation, else at the target
// itself. Links to targets cloned later wait until completeLinks.

#include "ZNDX/Core/PFreeList.h"
#include "ZNDX/Core/PLink.h"

namespace ZNDX {

class PDatabase;

class PDatabaseClone : public PLinkHandler {
public:
    // Records come from a checked free list of `recordsPerBlock` per block.
    PDatabaseClone(PDatabase* source, PDatabase* target, const char* recordListName, unsigned recordsPerBlock);
    ~PDatabaseClone() override;
    PDatabaseClone(const PDatabaseClone&) = delete;
    PDatabaseClone& operator=(const PDatabaseClone&) = delete;

    PResult linkHandlerFn(PObject* holder, PObject* target, PLinkProxyBase& proxy) override;
    // 13 when no record can be had.
    PResult addClone(const PObject* source, PObject* clone) override;
    // True when objects of that type are cloned along with their linkers.
    virtual bool elementCloneCallback(const PElement& element) = 0;

    // Completes the waiting links, then tells each clone it is fully
    // linked: 0 or the first failure.
    PResult completeLinks();

    // The first clone made of `source`; null when none.
    PObject* findClone(const PObject* source) const;
    const PCheckedFreeList& getRecordList() const { return m_records; }

private:
    struct Record {
        Record* next;
        const PObject* source;
        PObject* clone;
    };

    PCheckedFreeList m_records;
    PDatabase* m_source;
    PDatabase* m_target;
    PCloneLinkRequestBase* m_pending = nullptr;
    PCloneLinkRequestBase** m_pendingTail = &m_pending;
    Record* m_first = nullptr;
    Record** m_lastLink = &m_first;
};

// Clones along every linked node (PNode or a kind of it); shares the rest.
class PSceneCloner : public PDatabaseClone {
public:
    PSceneCloner(PDatabase* source, PDatabase* target)
        : PDatabaseClone(source, target, "PClonedObjectRecord", 100) {}
    bool elementCloneCallback(const PElement& element) override;
};

}  // namespace ZNDX
