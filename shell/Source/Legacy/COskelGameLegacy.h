#pragma once
// The defaults of the product questions for codes the product does not
// answer, the migration of the named game properties and the delivery method.
// Main thread, like the game object.

#include <string>

#include "Game/COskelGame.h"

class COskelGameLegacy : public COskelGame {
public:
    COskelGameLegacy() = default;
    ~COskelGameLegacy() override = default;

    const void* GetPropertyData(FPropertyCode code) override;
    const char* GetPropertyString(FPropertyCode code) override;
    std::int32_t GetPropertyNumber(FPropertyCode code) override;

    // Sets "CompanyName", "ProductName" and "AppRegistry" from 'cnam',
    // 'pnam' and 'regk' where they are missing.
    void MigrateProperties(COskelGameProperties& properties);

    // The build's delivery method (3 and 4 read as 0).
    int GetDeliveryMethod() const;

    // Writes the value under the application's key.
    void SetGameFlag(const NString& name, std::uint32_t value);

private:
    std::string mRegistryKey;  // 'regk', built on first look-up, never cut
};
