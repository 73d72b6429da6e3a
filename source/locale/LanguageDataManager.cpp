#include "locale/LanguageDataManager.h"

namespace game {

LanguageDataManager::LanguageDataManager(vorn::VoIAllocPool& pool, unsigned long handlerCount)
    : vorn::VoLanguageDataManager(pool), m_arrayPool(pool), m_handlerPool(pool) {
    if (handlerCount == 0) return;
    void* memory = m_arrayPool.allocate(sizeof(*m_handlers) * handlerCount, alignof(void*));
    if (!memory) {
        vorn::voErrnoSilent(vorn::VO_ENOMEM);
        return;
    }
    m_handlers = static_cast<const vorn::VoLanguageStringHandler**>(memory);
    m_handlerCapacity = handlerCount;
    m_handlerMaxCapacity = handlerCount;
}

LanguageDataManager::~LanguageDataManager() {
    // Unregister first so that no data set hands a file to a half-destroyed manager.
    leave();
    if (m_handlers) m_arrayPool.deallocate(m_handlers);
    m_handlers = nullptr;
    m_handlerSize = m_handlerCapacity = 0;
}

vorn::VOerrno LanguageDataManager::registerStringHandler(const vorn::VoLanguageStringHandler* handler) {
    if (!handler) return vorn::VO_EINVAL;
    if (m_handlerSize >= m_handlerCapacity || m_handlerSize + 1 > m_handlerMaxCapacity) return vorn::VO_ENOMEM;
    m_handlers[m_handlerSize++] = handler;
    return vorn::VO_EOK;
}

vorn::VOerrno LanguageDataManager::unregisterStringHandler(const vorn::VoLanguageStringHandler* handler) {
    for (std::size_t i = 0; i < m_handlerSize; ++i) {
        if (m_handlers[i] != handler) continue;
        for (std::size_t j = i + 1; j < m_handlerSize; ++j) m_handlers[j - 1] = m_handlers[j];
        --m_handlerSize;
        return vorn::VO_EOK;
    }
    return vorn::VO_ENOENT;
}

const char* LanguageDataManager::find(const char* key) const {
    for (std::size_t i = m_handlerSize; i-- > 0;)
        if (const char* text = m_handlers[i]->find(key)) return text;
    return vorn::VoLanguageDataManager::find(key);
}

}  // namespace game
