#include "Carbon/Registry/CRegistry.h"

#include "System/StandardFolders.h"

#include <expat.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Carbon/Files/CFileServer.h"
#include "Carbon/Files/CFileUtilities.h"
#include "Carbon/Text/CTextUtilities.h"
#include "CoreFoundation/CFString.h"
#include "Debugging/OskelLog.h"

namespace {

const char kRootName[] = "registry";

// ---- characters XML 1.0 cannot carry ----
// Control characters other than tab, line feed and carriage return, and
// U+FFFE / U+FFFF, would make the whole file unreadable. They are written as
// private-use characters U+E000 + code (U+E0FE, U+E0FF) and mapped back when
// read, so names and strings survive the round trip.
bool IsForbiddenControl(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

void AppendXMLSafe(std::string& out, const char* text) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (IsForbiddenControl(*p)) {
            out += '\xEE';
            out += '\x80';
            out += static_cast<char>(0x80 + *p);
        } else if (p[0] == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)) {
            out += "\xEE\x83";
            out += static_cast<char>(p[2]);
            p += 2;
        } else {
            out += static_cast<char>(*p);
        }
    }
}

std::string RestoreControls(const std::string& text) {
    if (text.find('\xEE') == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c0 = static_cast<unsigned char>(text[i]);
        if (c0 == 0xEE && i + 2 < text.size()) {
            const auto c1 = static_cast<unsigned char>(text[i + 1]);
            const auto c2 = static_cast<unsigned char>(text[i + 2]);
            if (c1 == 0x80 && c2 >= 0x81 && c2 <= 0x9F && IsForbiddenControl(static_cast<unsigned char>(c2 - 0x80))) {
                out += static_cast<char>(c2 - 0x80);
                i += 2;
                continue;
            }
            if (c1 == 0x83 && (c2 == 0xBE || c2 == 0xBF)) {
                out += "\xEF\xBF";
                out += static_cast<char>(c2);
                i += 2;
                continue;
            }
        }
        out += static_cast<char>(c0);
    }
    return out;
}

CString FromUTF8(const std::string& text) {
    return CString(text.data(), static_cast<long>(text.size()), kCFStringEncodingUTF8);
}

void AppendEscaped(std::string& out, const CString& text) {
    AppendXMLSafe(out, CTextUtilities::XMLEncodeString(text).GetUTF8());
}

// ---- writing ----

void Indent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth) * 4, ' '); }

template <typename T>
void AppendNumber(std::string& out, T value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, result.ptr);
}

void AppendDouble(std::string& out, double value) {
    // "%f" without the process locale's decimal separator.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    if (result.ec == std::errc()) {
        out.append(buffer, result.ptr);
    } else {
        out += "0.000000";
    }
}

void AppendValue(std::string& out, const CString& name, const CRegistryValue& value, int depth) {
    static const char* const kTypeNames[] = {"unknown", "boolean", "integer", "double", "string", "binary"};
    const int type = value.GetType();
    Indent(out, depth);
    out += "<value name=\"";
    AppendEscaped(out, name);
    out += "\" type=\"";
    out += (type >= kRegistryTypeBoolean && type <= kRegistryTypeBinary) ? kTypeNames[type] : kTypeNames[0];
    out += "\">";
    switch (type) {
        case kRegistryTypeBoolean: out += value.GetBoolean() ? "true" : "false"; break;
        case kRegistryTypeInteger: AppendNumber(out, value.GetInteger()); break;
        case kRegistryTypeDouble: AppendDouble(out, value.GetDouble()); break;
        case kRegistryTypeString: {
            const NString* text = value.GetNString();
            AppendEscaped(out, text ? CString(*text) : CString());
            break;
        }
        case kRegistryTypeBinary: {
            static const char kHex[] = "0123456789abcdef";
            long long size = 0;
            const auto* bytes = static_cast<const unsigned char*>(value.GetBinary(size));
            for (long long i = 0; i < size; ++i) {
                out += kHex[bytes[i] >> 4];
                out += kHex[bytes[i] & 15];
            }
            break;
        }
        default: break;
    }
    out += "</value>\n";
}

// The key's values and sub-keys; `depth` is the key's own depth (root 0).
void AppendContents(std::string& out, const CRegistryKey& key, int depth) {
    for (const auto& entry : key.GetValues()) AppendValue(out, entry.first, entry.second, depth + 1);
    for (const auto& entry : key.GetSubKeys()) {
        Indent(out, depth + 1);
        out += "<key name=\"";
        AppendEscaped(out, entry.first);
        out += "\">\n";
        AppendContents(out, *entry.second, depth + 1);
        Indent(out, depth + 1);
        out += "</key>\n";
    }
}

// ---- reading ----

int ReadInteger(const std::string& text) {
    const CString string = FromUTF8(text);
    int value = static_cast<int>(CFStringGetIntValue(string.GetCFString()));
    if (value != 0) return value;
    // Hexadecimal, first as "0x%X", then as bare digits ("%X").
    const char* start = text.c_str();
    for (const char* form : {"0x", ""}) {
        const std::size_t skip = std::strlen(form);
        if (std::strncmp(start, form, skip) != 0) continue;
        char* end = nullptr;
        errno = 0;
        unsigned long long hex = std::strtoull(start + skip, &end, 16);
        if (end != start + skip) return static_cast<int>(static_cast<unsigned int>(hex));
    }
    return 0;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Like "%2x": the leading hexadecimal digits of the pair; 0 when there are none.
unsigned char ReadHexPair(char a, char b) {
    const int high = HexDigit(a);
    if (high < 0) return 0;
    const int low = HexDigit(b);
    return static_cast<unsigned char>(low < 0 ? high : high * 16 + low);
}

void SetValueFromText(CRegistryKey& key, const CString& name, const std::string& type, const std::string& text) {
    if (type == "boolean") {
        key.SetBoolean(name, text == "true" ? 1 : 0);
    } else if (type == "integer") {
        key.SetInteger(name, ReadInteger(text));
    } else if (type == "double") {
        key.SetDouble(name, CFStringGetDoubleValue(FromUTF8(text).GetCFString()));
    } else if (type == "string") {
        key.SetString(name, FromUTF8(RestoreControls(text)));
    } else if (type == "binary") {
        const std::size_t count = text.size() / 2;
        if (count == 0) return;
        std::vector<unsigned char> bytes(count);
        for (std::size_t i = 0; i < count; ++i) bytes[i] = ReadHexPair(text[2 * i], text[2 * i + 1]);
        key.SetBinary(name, static_cast<long long>(count), bytes.data());
    }
}

struct Reader {
    XML_Parser parser = nullptr;
    CRegistryKey* root = nullptr;
    bool failed = false;
    bool sawRoot = false;
    std::vector<CRegistryKey*> keys;  // the keys being read, innermost last
    int ignoredDepth = 0;             // inside an element of another name
    int valueDepth = 0;               // inside a "value" element (1 = the element itself)
    CString valueName;
    std::string valueType;
    std::string valueText;

    void Fail() {
        failed = true;
        XML_StopParser(parser, XML_FALSE);
    }

    static const char* Attribute(const XML_Char** attributes, const char* name) {
        for (int i = 0; attributes && attributes[i]; i += 2) {
            if (std::strcmp(attributes[i], name) == 0) return attributes[i + 1];
        }
        return nullptr;
    }

    void Start(const char* name, const XML_Char** attributes) {
        if (!sawRoot) {
            sawRoot = true;
            if (std::strcmp(name, kRootName) != 0) return Fail();
            keys.push_back(root);
            return;
        }
        if (valueDepth > 0) {
            ++valueDepth;
            return;
        }
        if (ignoredDepth > 0) {
            ++ignoredDepth;
            return;
        }
        const char* nameAttribute = Attribute(attributes, "name");
        const CString itemName = FromUTF8(RestoreControls(nameAttribute ? nameAttribute : ""));
        if (std::strcmp(name, "key") == 0) {
            keys.push_back(keys.back()->CreateSubKey(itemName));
        } else if (std::strcmp(name, "value") == 0) {
            const char* type = Attribute(attributes, "type");
            valueDepth = 1;
            valueName = itemName;
            valueType = type ? type : "";
            valueText.clear();
        } else {
            ignoredDepth = 1;
        }
    }

    void End() {
        if (valueDepth > 0) {
            if (--valueDepth == 0) SetValueFromText(*keys.back(), valueName, valueType, valueText);
        } else if (ignoredDepth > 0) {
            --ignoredDepth;
        } else if (!keys.empty()) {
            keys.pop_back();
        }
    }

    static void OnStart(void* self, const XML_Char* name, const XML_Char** attributes) {
        static_cast<Reader*>(self)->Start(name, attributes);
    }
    static void OnEnd(void* self, const XML_Char*) { static_cast<Reader*>(self)->End(); }
    static void OnText(void* self, const XML_Char* text, int length) {
        auto* reader = static_cast<Reader*>(self);
        if (reader->valueDepth > 0) reader->valueText.append(text, static_cast<std::size_t>(length));
    }
    // Entities are never expanded: a document with an internal DTD subset
    // (where entities are declared) is refused.
    static void OnDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int hasInternalSubset) {
        if (hasInternalSubset) static_cast<Reader*>(self)->Fail();
    }
    static void OnEntityDecl(void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                             const XML_Char*, const XML_Char*, const XML_Char*) {
        static_cast<Reader*>(self)->Fail();
    }
};

// ---- the directory service (stand-in until the Dizi kit has one) ----

using platform::system::HomeFolder;

std::string XDGFolder(const char* variable, const char* fallback) {
    return platform::system::XdgBaseFolder(variable, fallback);
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// mkdir -p; 0 or an errno value.
int MakeFolders(const std::string& path) {
    if (path.empty() || IsFolder(path)) return 0;
    std::size_t at = 0;
    while (at != std::string::npos) {
        at = path.find('/', at + 1);
        const std::string part = path.substr(0, at);
        if (part.empty() || IsFolder(part)) continue;
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return errno;
    }
    return IsFolder(path) ? 0 : ENOTDIR;
}

}  // namespace

std::string CRegistry::GetSystemFolderPath(NDirectoryDomain domain, NDirectoryLocation location) {
    std::string path;
    if (domain == 0) {
        const std::string home = HomeFolder();
        if (home.empty() && location != 8) return path;
        switch (location) {
            case 0: path = home; break;
            case 1: path = home + "/Desktop"; break;
            case 2: path = home + "/Documents"; break;
            case 3: path = home + "/Downloads"; break;
            case 4: path = home + "/Pictures"; break;
            case 5: path = XDGFolder("XDG_STATE_HOME", "/.local/state"); break;
            case 6: path = XDGFolder("XDG_CONFIG_HOME", "/.config"); break;
            case 7: path = XDGFolder("XDG_CACHE_HOME", "/.cache"); break;
            case 8: {
                const char* temp = std::getenv("TMPDIR");
                path = (temp && temp[0] == '/') ? temp : "/tmp";
                break;
            }
            case 9: path = XDGFolder("XDG_DATA_HOME", "/.local/share"); break;
            case 10: path = home + "/.local"; break;
            default: break;
        }
    } else if (domain == 1 || domain == 2) {
        const bool local = domain == 1;
        switch (location) {
            case 5: path = "/var/log"; break;
            case 6: path = "/etc"; break;
            case 7: path = "/var/cache"; break;
            case 8: path = "/tmp"; break;
            case 9: path = local ? "/usr/local/share" : "/usr/share"; break;
            case 10: path = local ? "/usr/local" : "/usr"; break;
            default: break;
        }
    }
    if (!path.empty()) MakeFolders(path);
    return path;
}

namespace {

// Every live store, for the fast exit. Never destroyed: a store may outlive
// the static clean-up.
std::mutex& StoresLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::vector<CRegistry*>& Stores() {
    static auto* stores = new std::vector<CRegistry*>;
    return *stores;
}

}  // namespace

CRegistry::CRegistry() {
    std::lock_guard<std::mutex> hold(StoresLock());
    Stores().push_back(this);
}

CRegistry::~CRegistry() {
    {
        // First leave the list, so the fast exit never reaches a dying store.
        std::lock_guard<std::mutex> hold(StoresLock());
        std::erase(Stores(), this);
    }
    std::lock_guard<std::recursive_mutex> hold(mLock);
    if (mRoot) CloseLocked();
}

void CRegistry::FlushChangedStores() {
    std::lock_guard<std::mutex> hold(StoresLock());
    for (CRegistry* store : Stores()) store->FlushIfChanged();
}

int CRegistry::FlushIfChanged() {
    std::lock_guard<std::recursive_mutex> hold(mLock);
    if (!mRoot || !mMutable || Serialise(*mRoot) == mLastText) return 0;
    return Write();
}

int CRegistry::Open(const CString& path, CFURLPathStyle style, NDirectoryDomain domain,
                    NDirectoryLocation location) {
    std::lock_guard<std::recursive_mutex> hold(mLock);
    const std::string base = GetSystemFolderPath(domain, location);
    if (!IsFolder(base)) return -120;
    CString name;
    if (!CFileUtilities::GetFileNameFromPath(path, name, style)) return -50;
    const CString folderPath = path.Left(path.GetUTF16CodeUnitCount() - name.GetUTF16CodeUnitCount());
    CFile folder;
    const CFile baseFolder(CString(base.c_str(), -2, kCFStringEncodingUTF8), kCFURLPOSIXPathStyle);
    if (int status = CFileUtilities::CreateNewDirectoryFromPath(baseFolder, folderPath, folder, nullptr, style))
        return status;
    return Open(folder.GetChild(name));
}

int CRegistry::Open(const CFile& file) {
    std::lock_guard<std::recursive_mutex> hold(mLock);
    // Another file is read only after the current one is written.
    if (mRoot) CloseLocked();
    mFile = file;
    mPath = file.IsSpecified() ? file.GetPath(kCFURLPOSIXPathStyle).GetString() : std::string();
    while (mPath.size() > 1 && mPath.back() == '/') mPath.pop_back();
    mKeepDamaged = false;
    Read();
    return 0;
}

void CRegistry::Read() {
    mRoot = new CRegistryKey(nullptr, CString(kRootName));
    mLastText = Serialise(*mRoot);
    if (mPath.empty()) return;
    struct stat info {};
    if (::stat(mPath.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) return;

    NData bytes;
    if (S_ISREG(info.st_mode) && CFileUtilities::ReadData(mFile, bytes) == 0 &&
        Parse(bytes.GetData(), bytes.GetSize(), *mRoot)) {
        mLastText = Serialise(*mRoot);
        return;
    }

    // Damaged: start empty and keep a copy aside; without that copy the file
    // is never overwritten.
    delete mRoot;
    mRoot = new CRegistryKey(nullptr, CString(kRootName));
    const bool copied = S_ISREG(info.st_mode) && mFile.CopyTo(mFile.GetAppendedExtension(CString(".bak"))) == 0;
    mKeepDamaged = !copied;
    if (copied)
        COskelLog::GetDebugLog()->Log(0, kLogPriorityWarning, __FILE__, __func__, __LINE__,
                                      "registry %s does not read: started empty, the file kept as %s.bak",
                                      mPath.c_str(), mPath.c_str());
    else
        COskelLog::GetDebugLog()->Log(0, kLogPriorityError, __FILE__, __func__, __LINE__,
                                      "registry %s does not read and cannot be copied aside: started empty, the "
                                      "file is left as it is",
                                      mPath.c_str());
}

int CRegistry::Flush() {
    std::lock_guard<std::recursive_mutex> hold(mLock);
    return mRoot ? Write() : 0;
}

int CRegistry::Close() {
    std::lock_guard<std::recursive_mutex> hold(mLock);
    return CloseLocked();
}

int CRegistry::CloseLocked() {
    if (!mRoot) return 0;
    int status = Write();
    delete mRoot;
    mRoot = nullptr;
    return status;
}

CFile CRegistry::GetParentFolder() const { return mFile.GetParent(); }

int CRegistry::Write() {
    if (!mMutable) return 0;
    if (mKeepDamaged) return -36;
    if (mRoot->GetSubKeyCount() == 0 && mRoot->GetValueCount() == 0) {
        ::unlink(mPath.c_str());
        mLastText = Serialise(*mRoot);
        return 0;
    }
    const std::string text = Serialise(*mRoot);
    const CFile temporaryFile = mFile.GetAppendedExtension(CString("~"));
    const std::string temporary = mPath + "~";
    FILE* stream = mPath.empty() ? nullptr : CFileUtilities::OpenStdioFile(temporaryFile, "w");
    if (stream == nullptr) return -43;
    // A short write must not replace a good file with a cut one.
    int error = 0;
    if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() || std::fflush(stream) != 0 ||
        ::fsync(fileno(stream)) != 0)
        error = errno ? errno : EIO;
    if (std::fclose(stream) != 0 && error == 0) error = errno ? errno : EIO;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return CFileServer::PosixToStatus(-1, error);
    }
    int result = std::rename(temporary.c_str(), mPath.c_str());
    if (result == 0) mLastText = text;
    return CFileServer::PosixToStatus(result, result == 0 ? 0 : errno);
}

std::string CRegistry::Serialise(const CRegistryKey& root) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<registry>\n";
    AppendContents(out, root, 0);
    out += "</registry>\n";
    return out;
}

bool CRegistry::Parse(const void* bytes, std::size_t length, CRegistryKey& root) {
    Reader reader;
    reader.root = &root;
    reader.parser = XML_ParserCreate(nullptr);
    if (reader.parser == nullptr) return false;
    XML_SetUserData(reader.parser, &reader);
    XML_SetElementHandler(reader.parser, Reader::OnStart, Reader::OnEnd);
    XML_SetCharacterDataHandler(reader.parser, Reader::OnText);
    XML_SetStartDoctypeDeclHandler(reader.parser, Reader::OnDoctype);
    XML_SetEntityDeclHandler(reader.parser, Reader::OnEntityDecl);
    XML_SetParamEntityParsing(reader.parser, XML_PARAM_ENTITY_PARSING_NEVER);

    const char* at = static_cast<const char*>(bytes);
    std::size_t left = length;
    bool ok = true;
    do {
        const std::size_t chunk = left < (1u << 20) ? left : (1u << 20);
        left -= chunk;
        ok = XML_Parse(reader.parser, at, static_cast<int>(chunk), left == 0) == XML_STATUS_OK;
        at += chunk;
    } while (ok && left > 0);
    XML_ParserFree(reader.parser);
    return ok && !reader.failed && reader.sawRoot;
}
