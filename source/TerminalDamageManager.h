#pragma once
// Ends a car's race when its damage is terminal. No race runs in this
// build: no car is wrecked.

#include "core/kernel/VoString.h"
#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
class VoILog;
}  // namespace vorn

namespace TZK4 {

class TerminalDamageManager : public vorn::VoUpdateable {
public:
    TerminalDamageManager(vorn::VoIAllocPool& pool, vorn::VoILog* log, const vorn::VoStringBase& broadcasterName)
        : m_pool(pool), m_log(log) {
        m_broadcasterName = broadcasterName.c_str();
    }
    TerminalDamageManager(const TerminalDamageManager&) = delete;
    TerminalDamageManager& operator=(const TerminalDamageManager&) = delete;

    void update(const double&) override {}

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoILog* m_log;
    vorn::VoStringStatic<32> m_broadcasterName;
};

}  // namespace TZK4
