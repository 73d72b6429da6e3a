#pragma once
// The engine's store of per-player settings: named, typed entries with a
// current and a default value, saved as one save-game component. Type-6
// strings are enciphered in the saved form under a key rebuilt from the
// profile id.

#include <cstdint>

#include "core/cryptography/VoAES.h"
#include "core/kernel/VoArray.h"
#include "core/kernel/VoRandom.h"
#include "savegame/Component.h"

namespace vorn {

class BasePlayerProfile : public voRacing::savegame::Component {
public:
    struct ProfileVariant {
        enum Value : std::uint32_t { Offline = 0, Online = 1, All = 2 };
    };

    enum : unsigned char {
        TypeInt32 = 1,
        TypeInt64 = 2,
        TypeValue8 = 3,
        TypeString = 4,
        TypeValue4 = 5,
        TypeSecretString = 6,
    };
    static constexpr unsigned kValueSize = 128;
    static constexpr unsigned kNameCapacity = 64;
    static constexpr std::uint64_t kReservedEntries = 250;
    // Added to the profile id in "ProfileID"; saved profiles depend on it.
    static constexpr std::uint64_t kProfileIdOffset = 0x3C6EF372FE94F82BULL;

    struct PROFILE_DATA {
        unsigned char type;
        alignas(8) unsigned char value[kValueSize];
    };

    struct ProfileEntry {
        char name[kNameCapacity];
        PROFILE_DATA current;
        PROFILE_DATA defaultValue;
        ProfileVariant::Value kind;

        // Shorter than 64 characters; empty, or a letter or '_' followed by
        // letters, digits, '-', '.', ':' and '_'.
        static bool isNameValid(const char* name);
    };

    BasePlayerProfile(VoIAllocPool& pool, const char* name, unsigned long long profileId);
    ~BasePlayerProfile() override = default;

    VOerrno serialise(VoSerialiseBuffer& buffer) override;
    VOerrno deserialise(VoSerialiseBuffer& buffer, unsigned char version) override;
    VOerrno reset() override;
    VOerrno resetOffline() override;
    VOerrno resetOnline() override;
    VOerrno updated() override { return profileUpdated(); }
    virtual VOerrno addDefaultEntries();
    virtual VOerrno profileUpdated() { return VO_EOK; }

    // VO_EEXIST whenever the name exists (its value replaced when
    // `overwrite` and the types agree; VO_EFTYPE when they differ).
    VOerrno profileEntryAdd(const char* name, PROFILE_DATA* data, bool overwrite, ProfileVariant::Value kind);
    // Replaces the current value, type included; VO_ENOENT for an unknown name.
    VOerrno profileEntrySet(const char* name, PROFILE_DATA* data);
    // The current value, valid until the table grows; null when absent.
    PROFILE_DATA* profileEntryGet(const char* name);
    void defaultsSet(ProfileVariant::Value kind);

    unsigned long long getProfileId() const { return m_profileId; }
    std::uint64_t getEntryCount() const { return m_entries.size(); }
    const ProfileEntry& getEntry(std::uint64_t index) const { return m_entries[index]; }

private:
    ProfileEntry* find(const char* name);
    VOerrno writeEntry(VoSerialiseBuffer& buffer, const ProfileEntry& entry);

    VoIAllocPool& m_entryPool;
    unsigned long long m_profileId;
    VoArray<ProfileEntry> m_entries;
    VoAESKey m_aesKey;
    VoRandom m_random;
};

}  // namespace vorn
