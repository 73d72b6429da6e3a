#include "VFS/COskelVFSXMLBuilder.h"

#include <expat.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Carbon/Files/CFileUtilities.h"
#include "Carbon/System/CFDictionary.h"
#include "Carbon/Text/CString.h"
#include "Debugging/OskelLog.h"
#include "Dizi/NData.h"
#include "VFS/COskelVFS.h"

namespace {

const char kUnknownValue[] = "VFS_ERROR_UNKNOWN_VALUE";
const char* const kConditionNames[] = {"platform", "product", "language", "sku", "configuration"};

CString Wide(const NString& text) { return CString(text.GetUTF8(), -2, kCFStringEncodingUTF8); }

bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether a path has a "." or ".." component: such a path in the description
// would name a node that no walk reaches by name, or climb out of the folder
// it claims to map.
bool HasDotComponent(const NString& path, const char* separators) {
    const std::string& text = path.GetString();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(separators, start);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(start, end - start);
        if (part == "." || part == "..") return true;
        start = end + 1;
    }
    return false;
}

// ---- the description as a small document tree (expat) ----

using XMLNode = COskelVFSXMLBuilder::XMLNode;

struct DocumentReader {
    XML_Parser parser = nullptr;
    XMLNode document;               // holds the top-level nodes
    std::vector<XMLNode*> open;     // elements being read, innermost last
    bool inCdata = false;
    bool refused = false;

    void Refuse() {
        refused = true;
        XML_StopParser(parser, XML_FALSE);
    }

    XMLNode* Current() { return open.empty() ? &document : open.back(); }

    XMLNode& Append(XMLNode::Kind kind) {
        auto node = std::make_unique<XMLNode>();
        node->kind = kind;
        XMLNode* parent = Current();
        parent->children.push_back(std::move(node));
        return *parent->children.back();
    }

    static void Start(void* data, const XML_Char* name, const XML_Char** attributes) {
        auto* self = static_cast<DocumentReader*>(data);
        XMLNode& element = self->Append(XMLNode::kElement);
        element.name = NString(name);
        for (int i = 0; attributes && attributes[i]; i += 2)
            element.attributes.emplace_back(NString(attributes[i]), NString(attributes[i + 1]));
        self->open.push_back(&element);
    }
    static void End(void* data, const XML_Char*) { static_cast<DocumentReader*>(data)->open.pop_back(); }
    static void Text(void* data, const XML_Char* text, int length) {
        auto* self = static_cast<DocumentReader*>(data);
        XMLNode* parent = self->Current();
        const std::string_view piece(text, static_cast<std::size_t>(length));
        if (!parent->children.empty()) {
            XMLNode& last = *parent->children.back();
            if (last.kind == XMLNode::kText && last.cdata == self->inCdata) {
                last.text += NString(piece);
                return;
            }
        }
        XMLNode& node = self->Append(XMLNode::kText);
        node.cdata = self->inCdata;
        node.text = NString(piece);
    }
    static void Comment(void* data, const XML_Char*) {
        static_cast<DocumentReader*>(data)->Append(XMLNode::kComment);
    }
    static void Instruction(void* data, const XML_Char*, const XML_Char*) {
        static_cast<DocumentReader*>(data)->Append(XMLNode::kOther);
    }
    static void StartCdata(void* data) { static_cast<DocumentReader*>(data)->inCdata = true; }
    static void EndCdata(void* data) { static_cast<DocumentReader*>(data)->inCdata = false; }
    // A document type declaration is not allowed at the top level, and
    // refusing it also keeps entity definitions out.
    static void Doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        static_cast<DocumentReader*>(data)->Refuse();
    }
    static void Entity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                       const XML_Char*, const XML_Char*) {
        static_cast<DocumentReader*>(data)->Refuse();
    }

    bool Parse(const char* bytes, std::size_t size) {
        parser = XML_ParserCreate("UTF-8");
        if (!parser) return false;
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, Start, End);
        XML_SetCharacterDataHandler(parser, Text);
        XML_SetCommentHandler(parser, Comment);
        XML_SetProcessingInstructionHandler(parser, Instruction);
        XML_SetCdataSectionHandler(parser, StartCdata, EndCdata);
        XML_SetStartDoctypeDeclHandler(parser, Doctype);
        XML_SetEntityDeclHandler(parser, Entity);
        XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
        bool ok = true;
        // Fed in pieces: expat takes an int length.
        const std::size_t kPiece = 1 << 20;
        std::size_t offset = 0;
        do {
            const std::size_t n = std::min(kPiece, size - offset);
            const bool last = offset + n >= size;
            if (XML_Parse(parser, bytes + offset, static_cast<int>(n), last ? XML_TRUE : XML_FALSE) !=
                XML_STATUS_OK) {
                ok = false;
                break;
            }
            offset += n;
        } while (offset < size);
        XML_ParserFree(parser);
        parser = nullptr;
        return ok && !refused;
    }
};

// ---- converting the intermediate trees into records ----

template <class Record>
void FreeRecordTree(Record* record, bool isRoot) {
    if (!record) return;
    for (std::uint64_t i = 0; i < record->childCount; ++i) FreeRecordTree(&record->children[i], false);
    std::free(record->children);
    std::free(record->name);
    if (isRoot) std::free(record);
}

// Fills `record` from `node`; false when memory ran out (what was
// allocated for this record is freed again).
template <class Record>
bool BuildTreeType(const COskelVFSXMLBuilder::Node& node, Record* record, std::int64_t parentLength,
                   Record* parent) {
    std::memset(record, 0, sizeof(Record));
    record->name = strdup(node.name.GetUTF8());
    if (!record->name) return false;
    record->pathLength = parentLength + static_cast<std::int64_t>(node.name.GetSize()) + 1;
    record->parent = parent;
    if (node.children.empty()) return true;
    record->children = static_cast<Record*>(std::calloc(node.children.size(), sizeof(Record)));
    if (!record->children) {
        std::free(record->name);
        record->name = nullptr;
        return false;
    }
    std::uint64_t built = 0;
    for (const auto& child : node.children) {
        if (!BuildTreeType(child, &record->children[built], record->pathLength, record)) {
            record->childCount = built;
            for (std::uint64_t i = 0; i < built; ++i) FreeRecordTree(&record->children[i], false);
            std::free(record->children);
            std::free(record->name);
            record->children = nullptr;
            record->name = nullptr;
            record->childCount = 0;
            return false;
        }
        ++built;
    }
    record->childCount = built;
    return true;
}

template <class Record>
Record* BuildRoot(const COskelVFSXMLBuilder::Node& root, std::int64_t rootLength) {
    auto* record = static_cast<Record*>(std::malloc(sizeof(Record)));
    if (!record) return nullptr;
    if (!BuildTreeType(root, record, rootLength, static_cast<Record*>(nullptr))) {
        std::free(record);
        return nullptr;
    }
    record->pathLength = 0;
    return record;
}

}  // namespace

const NString* COskelVFSXMLBuilder::XMLNode::GetAttribute(const char* attribute) const {
    for (const auto& [name, value] : attributes)
        if (name.GetString() == attribute) return &value;
    return nullptr;
}

COskelVFSXMLBuilder::COskelVFSXMLBuilder() = default;

COskelVFSXMLBuilder::~COskelVFSXMLBuilder() = default;

void COskelVFSXMLBuilder::SetValue(const NString& name, const NString& value) { mValues[name] = value; }

void COskelVFSXMLBuilder::AddImplicitMapping(const NString& virtualPath, const NString& systemPath) {
    mImplicitMappings[virtualPath] = systemPath;
}

void COskelVFSXMLBuilder::SetConditions(const StringMap& conditions) {
    NString* targets[] = {&mPlatform, &mProduct, &mLanguage, &mSku, &mConfiguration};
    for (int i = 0; i < 5; ++i) {
        auto found = conditions.find(NString(kConditionNames[i]));
        *targets[i] = found == conditions.end() ? NString() : found->second;
    }
    if (mPlatform.IsEmpty()) mPlatform = NString("osx");
    if (mConfiguration.IsEmpty()) mConfiguration = NString("Release");
}

int COskelVFSXMLBuilder::Load(const CFile& description, CFDictionaryRef conditions) {
    StringMap values;
    if (conditions) {
        const CFDictionary dictionary(conditions);
        for (const char* name : kConditionNames) {
            const CString value = dictionary.GetValueString(CString(name));
            if (!value.IsEmpty()) values[NString(name)] = NString(value);
        }
    }
    return Load(description, values);
}

int COskelVFSXMLBuilder::Load(const CFile& description, const StringMap& conditions) {
    SetConditions(conditions);
    CFile file(description);
    NData data;
    if (!file.IsSpecified() || CFileUtilities::ReadData(file, data) != 0) {
        COskelLog::GetDebugLog()->Log(0, kLogPriorityError, __FILE__, __func__, __LINE__,
                                      "VFS description '%s' cannot be read",
                                      NString(file.GetFullPath(kCFURLPOSIXPathStyle)).GetUTF8());
        return kLoadFailed;
    }
    DocumentReader reader;
    if (!reader.Parse(reinterpret_cast<const char*>(data.GetData()), data.GetSize())) {
        COskelLog::GetDebugLog()->Log(0, kLogPriorityError, __FILE__, __func__, __LINE__,
                                      "VFS description '%s' is not a well-formed description",
                                      NString(file.GetFullPath(kCFURLPOSIXPathStyle)).GetUTF8());
        return kLoadFailed;
    }
    return ProcessDocument(&reader.document);
}

int COskelVFSXMLBuilder::LoadText(const NString& xml, const StringMap& conditions) {
    SetConditions(conditions);
    DocumentReader reader;
    if (!reader.Parse(xml.GetUTF8(), xml.GetSize())) return kLoadFailed;
    return ProcessDocument(&reader.document);
}

int COskelVFSXMLBuilder::ProcessDocument(const XMLNode* document) {
    // Exactly one top-level node: a comment or instruction beside the element fails.
    if (document->children.size() != 1) return kLoadFailed;
    const XMLNode& top = *document->children.front();
    if (top.kind != XMLNode::kElement) return kLoadFailed;
    return ParseNode(top) ? 0 : kLoadFailed;
}

void COskelVFSXMLBuilder::Refuse(const char* text, const NString& attribute) {
    std::string message = text;
    const std::size_t at = message.find("%@");
    if (at != std::string::npos) message.replace(at, 2, attribute.GetString());
    mDiagnostics.emplace_back(message);
    COskelLog::GetDebugLog()->Log(0, kLogPriorityWarning, __FILE__, __func__, __LINE__, "vfs-config.xml: %s",
                                  message.c_str());
}

// ---- conditions and elements ----

bool COskelVFSXMLBuilder::IsConditionActive(const XMLNode& element, const char* attribute, const NString& value) {
    const NString* list = element.GetAttribute(attribute);
    if (!list) return true;
    const std::string& text = list->GetString();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        if (text.compare(start, end - start, value.GetString()) == 0 && end - start == value.GetSize()) return true;
        start = end + 1;
    }
    return false;
}

bool COskelVFSXMLBuilder::IsNodeActive(const XMLNode& element) const {
    return IsConditionActive(element, "platform", mPlatform) && IsConditionActive(element, "product", mProduct) &&
           IsConditionActive(element, "language", mLanguage) && IsConditionActive(element, "sku", mSku) &&
           IsConditionActive(element, "configuration", mConfiguration);
}

bool COskelVFSXMLBuilder::ParseNode(const XMLNode& node) {
    if (node.kind == XMLNode::kComment) return true;
    if (node.kind != XMLNode::kElement) return false;
    if (!IsNodeActive(node)) return true;
    const std::string& name = node.name.GetString();
    if (name == "vfs") return ParseVFS(node);
    if (name == "group") return ParseGroup(node);
    if (name == "value") return ParseValue(node);
    if (name == "file") return ParseFile(node);
    if (name == "extension") return ParseExtension(node);
    if (name == "action") return ParseAction(node);
    return false;
}

bool COskelVFSXMLBuilder::ParseGroup(const XMLNode& element) {
    for (const auto& child : element.children) {
        // White space between elements is layout; other text is not allowed.
        if (child->kind == XMLNode::kText && !child->cdata &&
            child->text.GetString().find_first_not_of(" \t\r\n") == std::string::npos)
            continue;
        if (!ParseNode(*child)) return false;
    }
    return true;
}

bool COskelVFSXMLBuilder::ParseVFS(const XMLNode& element) {
    const NString* version = element.GetAttribute("version");
    if (!version || version->GetString() != "1.0") {
        Refuse("<vfs> has unknown version '%@'!", version ? *version : NString());
        return false;
    }
    return ParseGroup(element);
}

bool COskelVFSXMLBuilder::ParseValue(const XMLNode& element) {
    const NString* name = element.GetAttribute("name");
    if (!name || name->IsEmpty()) {
        Refuse("<value> has no name!");
        return false;
    }
    NString text;
    for (const auto& child : element.children)
        if (child->kind == XMLNode::kText) text += child->text;
    mValues[NString("${") + *name + NString("}")] = text;
    return true;
}

bool COskelVFSXMLBuilder::ParseFile(const XMLNode& element) {
    const NString* src = element.GetAttribute("src");
    if (!src || src->IsEmpty()) {
        Refuse("<file> has no src path!");
        return false;
    }
    const NString* dstAttribute = element.GetAttribute("dst");
    const NString virtualPath = ExpandSrcPath(*src);
    const NString systemPath = ExpandDstPath(dstAttribute ? *dstAttribute : NString());
    bool ok = true;
    if (HasDotComponent(virtualPath, "\\")) {
        Refuse("<file> src=\"%@\" has a '.' or '..' component!", virtualPath);
        ok = false;
    }
    if (HasDotComponent(systemPath, "/")) {
        Refuse("<file> dst=\"%@\" has a '.' or '..' component!", systemPath);
        ok = false;
    }
    if (!ok) return false;
    if (systemPath.IsEmpty())
        mGhostPaths.push_back(virtualPath);
    else
        mMappings[virtualPath] = systemPath;
    return true;
}

bool COskelVFSXMLBuilder::ParseExtension(const XMLNode& element) {
    const NString* src = element.GetAttribute("src");
    const NString* dst = element.GetAttribute("dst");
    bool ok = true;
    if (!src || src->IsEmpty()) {
        Refuse("<extension> has no src extension!");
        ok = false;
    }
    if (!src || !src->StartsWith(".")) {
        Refuse("<extension> src=\"%@\" is missing a leading '.'!", src ? *src : NString());
        ok = false;
    }
    if (!dst || dst->IsEmpty()) {
        Refuse("<extension> has no dst extension!");
        ok = false;
    }
    if (!dst || !dst->StartsWith(".")) {
        Refuse("<extension> dst=\"%@\" is missing a leading '.'!", dst ? *dst : NString());
        ok = false;
    }
    if (!ok) return false;
    mExtensions[ExpandValues(*src)] = ExpandValues(*dst);
    return true;
}

bool COskelVFSXMLBuilder::ParseAction(const XMLNode& element) {
    const NString* cmd = element.GetAttribute("cmd");
    const NString command = cmd ? *cmd : NString();
    const NString* src = element.GetAttribute("src");
    const NString* dst = element.GetAttribute("dst");
    VFSActionInfo action;
    if (command.GetString() == "mkpath" || command.GetString() == "touch") {
        const bool mkpath = command.GetString() == "mkpath";
        bool ok = true;
        if (src) {
            Refuse(mkpath ? "<action> mkpath does not take a src path!" : "<action> touch does not take a src path!");
            ok = false;
        }
        if (!dst) {
            Refuse(mkpath ? "<action> mkpath is missing a dst path!" : "<action> touch is missing a dst path!");
            ok = false;
        }
        if (!ok) return false;
        action.command = mkpath ? kVFSActionMkpath : kVFSActionTouch;
        action.target = ExpandDstPath(*dst);
    } else if (command.GetString() == "clone") {
        const NString* from = element.GetAttribute("from");
        const NString* to = element.GetAttribute("to");
        bool ok = true;
        if (!from) {
            Refuse("<action> clone is missing a from path!");
            ok = false;
        }
        if (!to) {
            Refuse("<action> clone is missing a to path!");
            ok = false;
        }
        if (!ok) return false;
        action.command = kVFSActionClone;
        action.from = ExpandDstPath(*from);
        action.to = ExpandDstPath(*to);
    } else {
        Refuse("<action> has unknown command '%@'!", command);
        return false;
    }
    for (const NString* path : {&action.target, &action.from, &action.to}) {
        if (HasDotComponent(*path, "/")) {
            Refuse("<action> path \"%@\" has a '.' or '..' component!", *path);
            return false;
        }
    }
    mActions.push_back(action);
    return true;
}

// ---- values ----

NString COskelVFSXMLBuilder::ExpandValues(const NString& text) const {
    std::vector<std::string> inProgress;
    return ExpandWith(text.GetString(), inProgress);
}

// Replaces every ${Name} by its raw value, expanded in turn. A reference met
// again while its own value is being expanded counts as undefined, so values
// that refer to themselves end.
NString COskelVFSXMLBuilder::ExpandWith(const std::string& text, std::vector<std::string>& inProgress) const {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '{') {
            std::size_t end = i + 2;
            while (end < text.size() && IsWordChar(text[end])) ++end;
            if (end > i + 2 && end < text.size() && text[end] == '}') {
                const std::string key = text.substr(i, end + 1 - i);
                auto found = mValues.find(NString(key));
                bool cycle = false;
                for (const auto& open : inProgress)
                    if (open == key) cycle = true;
                if (found == mValues.end() || cycle) {
                    out += kUnknownValue;
                } else if (found->second.Contains("${")) {
                    inProgress.push_back(key);
                    out += ExpandWith(found->second.GetString(), inProgress).GetString();
                    inProgress.pop_back();
                } else {
                    out += found->second.GetString();
                }
                i = end + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return NString(std::move(out));
}

// ---- building ----

void COskelVFSXMLBuilder::PushNodePath(Node& root, const NString& path, char separator) {
    Node* current = &root;
    std::string rest = path.GetString();
    for (;;) {
        const std::size_t cut = rest.find(separator);
        if (cut == std::string::npos) break;
        if (cut == 0) {
            rest.erase(0, 1);
            continue;
        }
        const std::string component = rest.substr(0, cut);
        Node* next = nullptr;
        for (Node& child : current->children)
            if (child.name.GetString() == component) {
                next = &child;
                break;
            }
        if (!next) {
            current->children.push_back(Node{NString(component), {}});
            next = &current->children.back();
        }
        current = next;
        rest.erase(0, cut + 1);
    }
    if (!rest.empty()) current->children.push_back(Node{NString(rest), {}});
}

void COskelVFSXMLBuilder::ExpandMappings() {
    StringMap implicit;
    for (const auto& [virtualPath, systemPath] : mImplicitMappings) {
        const NString v = ExpandSrcPath(virtualPath);
        const NString s = ExpandDstPath(systemPath);
        if (HasDotComponent(v, "\\") || HasDotComponent(s, "/")) {
            Refuse("implicit mapping \"%@\" has a '.' or '..' component!", v + NString(" -> ") + s);
            continue;
        }
        implicit[v] = s;
    }
    mImplicitMappings = implicit;
    for (const auto& [v, s] : mImplicitMappings) mMappings.emplace(v, s);  // the description wins
    for (NString& ghost : mGhostPaths) ghost = ExpandSrcPath(ghost);
    StringMap extensions;
    for (const auto& [v, s] : mExtensions) extensions[ExpandValues(v)] = ExpandValues(s);
    mExtensions = extensions;
}

void COskelVFSXMLBuilder::ExpandAllValues() {
    mBuiltValues.clear();
    for (const auto& [name, value] : mValues) mBuiltValues[name] = ExpandValues(value);
}

OskelVFS_VFilesystem_t* COskelVFSXMLBuilder::BuildTrees() {
    Node virtualRoot, systemRoot;
    for (const auto& [v, s] : mMappings) PushNodePath(virtualRoot, v, '\\');
    for (const NString& ghost : mGhostPaths) PushNodePath(virtualRoot, ghost, '\\');
    for (const auto& [v, s] : mMappings) PushNodePath(systemRoot, s, '/');

    auto* fileSystem = static_cast<OskelVFS_VFilesystem_t*>(std::calloc(1, sizeof(OskelVFS_VFilesystem_t)));
    if (!fileSystem) return nullptr;
    fileSystem->virtualRoot = BuildRoot<OskelVFS_VFile_t>(virtualRoot, -2);
    fileSystem->systemRoot = BuildRoot<OskelVFS_SFile_t>(systemRoot, -1);
    if (!fileSystem->virtualRoot || !fileSystem->systemRoot) {
        Free(fileSystem);
        return nullptr;
    }
    LinkTrees(fileSystem);
    return fileSystem;
}

void COskelVFSXMLBuilder::LinkTrees(OskelVFS_VFilesystem_t* fileSystem) {
    for (const auto& [v, s] : mMappings) {
        const OskelVFS_VFile_t* virtualNode = nullptr;
        const OskelVFS_SFile_t* systemNode = nullptr;
        const char* rest = nullptr;
        if (OskelVFS_GetVirtFile(fileSystem, v.GetUTF8(), &virtualNode, &rest) != 0 || !virtualNode) continue;
        if (OskelVFS_GetSysFile(fileSystem, s.GetUTF8(), &systemNode, &rest) != 0 || !systemNode) continue;
        auto* vNode = const_cast<OskelVFS_VFile_t*>(virtualNode);
        auto* sNode = const_cast<OskelVFS_SFile_t*>(systemNode);
        // A later mapping of the same virtual node replaces its link; the
        // system node it leaves no longer points back at it.
        if (vNode->systemLink && vNode->systemLink != sNode && vNode->systemLink->virtualLink == vNode)
            vNode->systemLink->virtualLink = nullptr;
        vNode->systemLink = sNode;
        sNode->virtualLink = vNode;
    }
}

OskelVFS_VFilesystem_t* COskelVFSXMLBuilder::Build() {
    if (mBuilt) return nullptr;  // the maps were consumed by the first build
    mBuilt = true;
    ExpandMappings();
    ExpandAllValues();
    return BuildTrees();
}

void COskelVFSXMLBuilder::Free(OskelVFS_VFilesystem_t* fileSystem) {
    if (!fileSystem) return;
    FreeRecordTree(fileSystem->virtualRoot, true);
    FreeRecordTree(fileSystem->systemRoot, true);
    std::free(fileSystem);
}

// ---- actions ----

int COskelVFSXMLBuilder::ApplyActions() {
    for (const VFSActionInfo& action : mActions) {
        int status = 0;
        switch (action.command) {
            case kVFSActionMkpath: {
                CFile target(Wide(action.target), kCFURLPOSIXPathStyle);
                if (!target.Exists()) status = CFileUtilities::CreateFullPath(target);
                break;
            }
            case kVFSActionTouch: {
                CFile target(Wide(action.target), kCFURLPOSIXPathStyle);
                if (target.Exists()) {
                    status = utime(action.target.GetUTF8(), nullptr) == 0 ? 0 : -1;
                } else {
                    CFile parent = target.GetParent();
                    status = CFileUtilities::CreateFullPath(parent);
                    if (status == 0) status = target.CreateNewFile();
                }
                break;
            }
            case kVFSActionClone: {
                const CFile from(Wide(action.from), kCFURLPOSIXPathStyle);
                const CFile to(Wide(action.to), kCFURLPOSIXPathStyle);
                status = from.CopyTo(to);
                break;
            }
            default:
                break;
        }
        if (status != 0) {
            COskelLog::GetDebugLog()->Log(0, kLogPriorityWarning, __FILE__, __func__, __LINE__,
                                          "vfs-config.xml: action %d failed with %d", action.command, status);
            return status;
        }
    }
    return 0;
}
