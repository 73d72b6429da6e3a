#include "ZNDX/Core/PDatabaseClone.h"

#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PLinkResolver.h"
#include "ZNDX/Core/PNode.h"

namespace ZNDX {

PDatabaseClone::PDatabaseClone(PDatabase* source, PDatabase* target, const char* recordListName,
                               unsigned recordsPerBlock)
    : m_records(sizeof(Record), recordsPerBlock, recordListName), m_source(source), m_target(target) {}

PDatabaseClone::~PDatabaseClone() {
    while (PCloneLinkRequestBase* request = m_pending) {
        m_pending = request->m_next;
        delete request;
    }
    while (Record* record = m_first) {
        m_first = record->next;
        m_records.deallocate(record);
        --m_records.m_inUseCount;
    }
}

PResult PDatabaseClone::linkHandlerFn(PObject* holder, PObject* target, PLinkProxyBase& proxy) {
    if (target && &target->getDatabase() == m_source && elementCloneCallback(target->getType())) {
        PCloneLinkRequestBase* request = proxy.makeCloneLinkRequest(holder, target);
        if (!request) return PRESULT_OUT_OF_MEMORY;
        request->m_next = nullptr;
        *m_pendingTail = request;
        m_pendingTail = &request->m_next;
        return PRESULT_OK;
    }
    return PLinkResolver::createLink(proxy, holder, target);
}

PResult PDatabaseClone::addClone(const PObject* source, PObject* clone) {
    auto* record = static_cast<Record*>(m_records.allocate());
    if (!record) return PRESULT_OUT_OF_MEMORY;
    if (++m_records.m_inUseCount > m_records.m_peakCount) m_records.m_peakCount = m_records.m_inUseCount;
    *record = Record{nullptr, source, clone};
    *m_lastLink = record;
    m_lastLink = &record->next;
    return PRESULT_OK;
}

PObject* PDatabaseClone::findClone(const PObject* source) const {
    for (const Record* record = m_first; record; record = record->next)
        if (record->source == source) return record->clone;
    return nullptr;
}

PResult PDatabaseClone::completeLinks() {
    while (PCloneLinkRequestBase* request = m_pending) {
        PObject* source = request->m_source;
        PObject* holder = request->m_holder;
        PObject* target = nullptr;
        bool recorded = false;
        for (const Record* record = m_first; record; record = record->next)
            if (record->source == source) {
                target = record->clone;
                recorded = true;
                break;
            }
        if (!recorded) {
            if (elementCloneCallback(source->getType())) {
                // Cloned now; its own links join the end of the pending list,
                // so links that form cycles still end, at the clones.
                PResult result = PRESULT_OK;
                target = source->clone(&holder->getDatabase(), *this, &result);
                // A failed clone took its subtree with it, and requests that
                // name those holders would reach freed objects: stop here.
                if (!target) return result != PRESULT_OK ? result : PRESULT_FAILED;
            } else {
                target = source;
            }
        }
        const PResult result = PLinkResolver::createLink(request->getLinkProxy(), holder, target);
        if (result != PRESULT_OK) return result;
        m_pending = request->m_next;
        if (!m_pending) m_pendingTail = &m_pending;
        delete request;
    }
    if (PCloneLinkRequestBase::s_freeList) PCloneLinkRequestBase::s_freeList->purgeFreeBlocks();
    for (const Record* record = m_first; record; record = record->next)
        if (record->clone) {
            const PResult result = record->clone->fullyLinked();
            if (result != PRESULT_OK) return result;
        }
    return PRESULT_OK;
}

bool PSceneCloner::elementCloneCallback(const PElement& element) { return element.isA(PNode::s_element); }

}  // namespace ZNDX
