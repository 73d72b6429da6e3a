#include "Game/COskelGameProperties.h"

#include "Files/TovrashRegistry.h"

const NString COskelGameProperties::kFPropertyCompanyName("CompanyName");
const NString COskelGameProperties::kFPropertyProductName("ProductName");
const NString COskelGameProperties::kFPropertyAppRegistry("AppRegistry");

COskelGameProperties* COskelGameProperties::Get() {
    static COskelGameProperties sProperties;
    return &sProperties;
}

bool COskelGameProperties::HasProperty(const NString& name) const { return mProperties.count(name) != 0; }

void COskelGameProperties::SetProperty(const NString& name, const Value& value) { mProperties[name] = value; }

void COskelGameProperties::SetProperty(const NString& name, const char* text) {
    mProperties[name] = NString(text ? text : "");
}

NString COskelGameProperties::GetPropertyString(const NString& name) const {
    const auto found = mProperties.find(name);
    if (found == mProperties.end()) return NString();
    if (const NString* text = std::get_if<NString>(&found->second)) return *text;
    if (const CString* text = std::get_if<CString>(&found->second)) return NString(text->GetUTF8());
    return NString();
}

NString COskelGameProperties::RegistryPath() const { return GetPropertyString(kFPropertyAppRegistry); }

bool COskelGameProperties::HasRegistryValue(const NString& name) const {
    return Tovrash::HasVrashRegistryValue(HKEY_CURRENT_USER, RegistryPath(), name);
}

bool COskelGameProperties::GetRegistryBoolean(const NString& name) const {
    return Tovrash::GetVrashRegistryBoolean(HKEY_CURRENT_USER, RegistryPath(), name);
}

std::int32_t COskelGameProperties::GetRegistryInt32(const NString& name) const {
    return Tovrash::GetVrashRegistryInt32(HKEY_CURRENT_USER, RegistryPath(), name);
}

NString COskelGameProperties::GetRegistryString(const NString& name) const {
    return Tovrash::GetVrashRegistryString(HKEY_CURRENT_USER, RegistryPath(), name);
}

void COskelGameProperties::SetRegistryValue(const NString& name, const Value& value) {
    const NString path = RegistryPath();
    if (const bool* flag = std::get_if<bool>(&value))
        Tovrash::SetVrashRegistryBoolean(HKEY_CURRENT_USER, path, name, *flag);
    else if (const std::int32_t* number = std::get_if<std::int32_t>(&value))
        Tovrash::SetVrashRegistryInt32(HKEY_CURRENT_USER, path, name, *number);
    else if (const std::uint32_t* unsignedNumber = std::get_if<std::uint32_t>(&value))
        Tovrash::SetVrashRegistryInt32(HKEY_CURRENT_USER, path, name, static_cast<int>(*unsignedNumber));
    else if (const double* real = std::get_if<double>(&value))
        Tovrash::SetVrashRegistryFloat64(HKEY_CURRENT_USER, path, name, *real);
    else if (const NString* text = std::get_if<NString>(&value))
        Tovrash::SetVrashRegistryString(HKEY_CURRENT_USER, path, name, *text);
    else if (const CString* wide = std::get_if<CString>(&value))
        Tovrash::SetVrashRegistryString(HKEY_CURRENT_USER, path, name, NString(wide->GetUTF8()));
    else if (const NData* data = std::get_if<NData>(&value))
        Tovrash::SetVrashRegistryData(HKEY_CURRENT_USER, path, name, *data);
    // 64-bit integers and the empty value have no registry type here.
}

void COskelGameProperties::SetRegistryValue(const NString& name, const char* text) {
    Tovrash::SetVrashRegistryString(HKEY_CURRENT_USER, RegistryPath(), name, NString(text ? text : ""));
}
