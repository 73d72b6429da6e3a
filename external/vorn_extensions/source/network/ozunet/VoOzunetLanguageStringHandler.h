#pragma once
// Finds strings among those downloaded from the online service.

#include "core/locale/VoLanguageString.h"
#include "network/ozunet/VoOzunetLanguageStringSupplier.h"

namespace vorn {

class VoOzunetLanguageStringHandler : public VoLanguageStringHandler {
public:
    explicit VoOzunetLanguageStringHandler(const VoOzunetLanguageStringSupplier& supplier) : m_supplier(supplier) {}
    const char* find(const char* identifier) const override { return m_supplier.find(identifier); }

private:
    const VoOzunetLanguageStringSupplier& m_supplier;
};

}  // namespace vorn
