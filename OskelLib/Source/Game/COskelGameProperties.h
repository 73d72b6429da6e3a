#pragma once
// The process-wide table of the shell's named properties, with typed access
// to values under the application's key of the emulated registry (the key
// path held in "AppRegistry" at the moment of the call, below
// HKEY_CURRENT_USER).

#include <cstdint>
#include <map>
#include <variant>

#include "Carbon/Text/CString.h"
#include "Dizi/NData.h"
#include "Dizi/NString.h"

class COskelGameProperties {
public:
    // A property or registry value; std::monostate is the empty value.
    using Value = std::variant<std::monostate, bool, std::int32_t, std::uint32_t, std::int64_t, double, NString,
                               CString, NData>;

    static const NString kFPropertyCompanyName;  // "CompanyName"
    static const NString kFPropertyProductName;  // "ProductName"
    static const NString kFPropertyAppRegistry;  // "AppRegistry"

    virtual ~COskelGameProperties() = default;

    static COskelGameProperties* Get();

    bool HasProperty(const NString& name) const;
    void SetProperty(const NString& name, const Value& value);
    void SetProperty(const NString& name, const char* text);
    // Empty when absent or not a string.
    NString GetPropertyString(const NString& name) const;

    bool HasRegistryValue(const NString& name) const;
    bool GetRegistryBoolean(const NString& name) const;
    std::int32_t GetRegistryInt32(const NString& name) const;
    NString GetRegistryString(const NString& name) const;
    // By the value's type: bool, 32-bit integers, double, strings, data;
    // anything else (64-bit integers, the empty value) writes nothing.
    void SetRegistryValue(const NString& name, const Value& value);
    void SetRegistryValue(const NString& name, const char* text);

private:
    NString RegistryPath() const;

    std::map<NString, Value> mProperties;
};
