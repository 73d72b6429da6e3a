#pragma once
// Reads "vfs-config.xml": conditions against the running configuration,
// ${Name} values, mappings from virtual (Windows) paths to system (POSIX)
// paths, ghost folders, extension pairs and file actions; then builds the two
// linked trees the virtual file system resolves paths with.
//
// Used once, on the start-up thread: construct, SetValue/AddImplicitMapping,
// Load, COskelVFS::Create (Build), ApplyActions, GetBuiltValues.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "Carbon/Files/CFile.h"
#include "CoreFoundation/CFDictionary.h"
#include "Dizi/NString.h"

struct OskelVFS_VFilesystem_t;

enum VFSActionCommand : std::int32_t {
    kVFSActionMkpath = 1,
    kVFSActionTouch = 2,
    kVFSActionClone = 3,
};

struct VFSActionInfo {
    std::int32_t command = 0;
    NString source;  // kept empty
    NString from;    // clone
    NString target;  // mkpath, touch
    NString to;      // clone
};

class COskelVFSXMLBuilder {
public:
    typedef std::map<NString, NString> StringMap;

    // The intermediate tree of path components.
    struct Node {
        NString name;
        std::list<Node> children;  // creation order; a list keeps addresses stable
    };

    // A parsed XML node of the description.
    struct XMLNode {
        enum Kind { kElement, kText, kComment, kOther };
        Kind kind = kElement;
        bool cdata = false;
        NString name;
        std::vector<std::pair<NString, NString>> attributes;
        NString text;
        std::vector<std::unique_ptr<XMLNode>> children;

        const NString* GetAttribute(const char* attribute) const;
    };

    static constexpr int kLoadFailed = -10;

    COskelVFSXMLBuilder();
    virtual ~COskelVFSXMLBuilder();
    COskelVFSXMLBuilder(const COskelVFSXMLBuilder&) = delete;
    COskelVFSXMLBuilder& operator=(const COskelVFSXMLBuilder&) = delete;

    // The name in its reference form: "${AppData}".
    void SetValue(const NString& name, const NString& value);
    void AddImplicitMapping(const NString& virtualPath, const NString& systemPath);

    // 0, or -10 when the file cannot be read or parsed or an element fails.
    // The conditions are read under "platform", "product", "language",
    // "sku" and "configuration".
    int Load(const CFile& description, CFDictionaryRef conditions);
    int Load(const CFile& description, const StringMap& conditions);
    // The same from text already in memory.
    int LoadText(const NString& xml, const StringMap& conditions);

    // The linked trees, owned by the caller; null when memory runs out. Once.
    OskelVFS_VFilesystem_t* Build();
    static void Free(OskelVFS_VFilesystem_t* fileSystem);

    StringMap GetBuiltValues() const { return mBuiltValues; }
    StringMap GetBuiltExtensions() const { return mExtensions; }
    int ApplyActions();

    NString ExpandValues(const NString& text) const;
    NString ExpandSrcPath(const NString& text) const { return text.IsEmpty() ? text : ExpandValues(text); }
    NString ExpandDstPath(const NString& text) const { return text.IsEmpty() ? text : ExpandValues(text); }

    bool IsNodeActive(const XMLNode& element) const;
    static bool IsConditionActive(const XMLNode& element, const char* attribute, const NString& value);

    bool ParseNode(const XMLNode& node);
    bool ParseVFS(const XMLNode& element);
    bool ParseGroup(const XMLNode& element);
    bool ParseValue(const XMLNode& element);
    bool ParseFile(const XMLNode& element);
    bool ParseExtension(const XMLNode& element);
    bool ParseAction(const XMLNode& element);

    // What was recorded (for the start-up and for checks).
    const StringMap& GetValues() const { return mValues; }
    const StringMap& GetMappings() const { return mMappings; }
    const StringMap& GetImplicitMappings() const { return mImplicitMappings; }
    const std::vector<NString>& GetGhostPaths() const { return mGhostPaths; }
    const std::vector<VFSActionInfo>& GetActions() const { return mActions; }
    // The refusals composed while loading, in order.
    const std::vector<NString>& GetDiagnostics() const { return mDiagnostics; }
    const NString& GetPlatform() const { return mPlatform; }
    const NString& GetConfiguration() const { return mConfiguration; }

    static void PushNodePath(Node& node, const NString& path, char separator);

private:
    void SetConditions(const StringMap& conditions);
    int ProcessDocument(const XMLNode* document);
    void Refuse(const char* text, const NString& attribute = NString());
    NString ExpandWith(const std::string& text, std::vector<std::string>& inProgress) const;

    void ExpandMappings();
    void ExpandAllValues();
    OskelVFS_VFilesystem_t* BuildTrees();
    void LinkTrees(OskelVFS_VFilesystem_t* fileSystem);

    NString mPlatform;
    NString mProduct;
    NString mLanguage;
    NString mConfiguration;
    NString mSku;
    StringMap mValues;
    StringMap mBuiltValues;
    StringMap mMappings;
    StringMap mImplicitMappings;
    std::vector<NString> mGhostPaths;
    StringMap mExtensions;
    std::vector<VFSActionInfo> mActions;
    std::vector<NString> mDiagnostics;
    bool mBuilt = false;
};
