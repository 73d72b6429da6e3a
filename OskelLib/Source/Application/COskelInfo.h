#pragma once
// The product information: the bundle's "OskelInfo.json", with each missing
// section built from its older source (Info.plist, "BuildTag.txt",
// "Documentation.plist", "LanguageSupport.plist"). Loaded once; read-only
// afterwards, so readers take no lock.

#include <memory>
#include <vector>

#include "Dizi/NString.h"

class COskelInfo {
public:
    static COskelInfo* Get();
    ~COskelInfo();

    // Section "InfoPlist".
    NString GetProductFileSystemName() const;
    NString GetDevName() const;
    NString GetAppID() const;
    NString GetGameCode() const;
    NString GetVersion() const;
    NString GetVersionShort() const;
    NString GetVersionSuffix() const;
    // Section "BuildTag".
    NString GetDataRevision() const;
    NString GetDate() const;
    NString GetUser() const;
    // Section "Documentation".
    bool GetUseRemoteDocs() const;
    std::vector<NString> GetDocumentationIDs() const;
    NString GetDocumentName(const NString& id) const;
    NString GetURLAccessID(const NString& key) const;
    // Section "LanguageSupport": titles and their language codes.
    std::vector<NString> GetLanguageSupportTitles() const;
    std::vector<NString> GetLanguageSupportArray(const NString& title) const;
    // Section "Features".
    bool GetFeature(const NString& name) const;

    // The localised "GameInfo.AppDisplayName".
    NString GetProductDisplayName() const;

    NString GetValueFromDictionary(const NString& section, const NString& key) const;
    std::vector<NString> GetDictionaryKeys(const NString& section) const;
    bool GetBooleanValue(const NString& section, const NString& key) const;

    // Where the model came from, for the porting log: "OskelInfo.json" or
    // "older sources".
    const char* GetSourceDescription() const;

    // Loads from a given JSON text and resource folder instead of the bundle
    // (tests). An empty folder path uses no older source but Info.plist.
    static std::unique_ptr<COskelInfo> CreateForTesting(const NString& jsonText, const NString& resourcesFolder);

private:
    COskelInfo();
    struct Model;
    std::unique_ptr<Model> mModel;
};
