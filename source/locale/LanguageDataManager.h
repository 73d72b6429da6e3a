#pragma once
// The game's string look-up: handlers registered at run time are asked
// first (the latest first), then the language files loaded from data sets.

#include <cstddef>

#include "core/kernel/VoErrno.h"
#include "core/locale/VoLanguageString.h"
#include "core/memory/VoIAllocPool.h"

namespace game {

class LanguageDataManager : public vorn::VoLanguageDataManager {
public:
    // Room for `handlerCount` handlers, never more; when that room cannot be
    // had every registration is refused.
    LanguageDataManager(vorn::VoIAllocPool& pool, unsigned long handlerCount);
    // Frees the handler array; the handlers are not owned.
    ~LanguageDataManager() override;

    // VO_ENOMEM when the array is full, VO_EINVAL for no handler (nothing
    // registered either way), else 0.
    vorn::VOerrno registerStringHandler(const vorn::VoLanguageStringHandler* handler);
    // Takes the handler out (the others keep their order) so that one about
    // to end is never asked again; VO_ENOENT when it is not registered.
    vorn::VOerrno unregisterStringHandler(const vorn::VoLanguageStringHandler* handler);
    // The text for the key, or null.
    const char* find(const char* key) const override;
    void update() {}

    std::size_t getHandlerCount() const { return m_handlerSize; }
    std::size_t getHandlerCapacity() const { return m_handlerCapacity; }

private:
    vorn::VoIAllocPool& m_arrayPool;
    vorn::VoIAllocPool& m_handlerPool;
    const vorn::VoLanguageStringHandler** m_handlers = nullptr;
    std::size_t m_handlerSize = 0;
    std::size_t m_handlerCapacity = 0;
    std::size_t m_handlerMaxCapacity = 0;
};

}  // namespace game
