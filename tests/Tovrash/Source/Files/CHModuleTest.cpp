// Modules: the emulated system libraries' export tables, libraries loaded by
// path (a real Debian shared library and PE files made by llvm-rc and
// lld-link), entry points, reference counts and the program's own module.

#include "Files/CHModule.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Files/CTovrashDrive.h"
#include "Files/CTovrashLocations.h"
#include "Resources/CHResource.h"
#include "Tovrash/LibLoaderAPI.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinSysInfo.h"
#include "VFS/COskelVFS.h"
#include "Zulcraft/D3D11.h"
#include "Zulcraft/D3D8.h"
#include "Zulcraft/D3D9.h"
#include "Zulcraft/D3DCompiler.h"
#include "Zulcraft/DDraw.h"
#include "Zulcraft/DInput.h"
#include "Zulcraft/DSound.h"
#include "Zulcraft/DXGI.h"
#include "Zulcraft/XInput.h"

#include "TovrashFilesTestSupport.h"
#include "../TestLocales.h"

using namespace Tovrash;

namespace {

CString Text(const char* utf8) { return CString(utf8, -2, kCFStringEncodingUTF8); }

// C:\Game mapped onto a real folder, as the Win32 file tests have it.
using MiniVFS = tovrash_test::GameVFS;

CHModule* ModuleOf(HMODULE handle) { return reinterpret_cast<CHModule*>(handle); }

std::int32_t References(HMODULE handle) { return ModuleOf(handle)->GetRetainCount(); }

const DWORD kSentinel = 0xBADC0DE;

// Modules loaded by path live in a temporary folder mapped as C:\Game.
class ModuleFilesTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(COskelVFS::Get(), nullptr);
        char pattern[] = "/tmp/modulesXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        mVFS = new MiniVFS(mFolder);
    }
    void TearDown() override {
        delete mVFS;
        CTovrashDrive::ChangeDirectory(Text("C:"));
        ASSERT_EQ(std::system(("rm -rf '" + mFolder + "'").c_str()), 0);
    }
    bool CopyIn(const char* from, const std::string& name) {
        std::ifstream in(from, std::ios::binary);
        if (!in) return false;
        std::ofstream out(mFolder + "/" + name, std::ios::binary);
        out << in.rdbuf();
        return static_cast<bool>(out);
    }
    std::string mFolder;
    MiniVFS* mVFS = nullptr;
};

template <typename Function>
Function* As(FARPROC proc) {
    // Through the one function type that converts to every other quietly.
    return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(proc));
}

}  // namespace

TEST(CHModuleTest, SystemLibrariesPublishTheirExports) {
    struct {
        const char* library;
        const char* name;
        void* function;
    } exports[] = {
        {"d3d8.dll", "Direct3DCreate8", reinterpret_cast<void*>(&::Direct3DCreate8)},
        {"d3d9.dll", "Direct3DCreate9", reinterpret_cast<void*>(&::Direct3DCreate9)},
        {"d3d11.dll", "D3D11CreateDevice", reinterpret_cast<void*>(&::D3D11CreateDevice)},
        {"d3dcompiler.dll", "D3DCompile", reinterpret_cast<void*>(&::D3DCompile)},
        {"d3dcompiler_46.dll", "D3DCompile", reinterpret_cast<void*>(&::D3DCompile)},
        {"ddraw.dll", "DirectDrawCreateEx", reinterpret_cast<void*>(&::DirectDrawCreateEx)},
        {"ddraw.dll", "DirectDrawEnumerateExA", reinterpret_cast<void*>(&::DirectDrawEnumerateExA)},
        {"dinput8.dll", "DirectInput8Create", reinterpret_cast<void*>(&::DirectInput8Create)},
        {"dsound.dll", "DirectSoundCreate8", reinterpret_cast<void*>(&::DirectSoundCreate8)},
        {"dxgi.dll", "CreateDXGIFactory", reinterpret_cast<void*>(&::CreateDXGIFactory)},
        {"dxgi.dll", "CreateDXGIFactory1", reinterpret_cast<void*>(&::CreateDXGIFactory1)},
        {"dxgi.dll", "CreateDXGIFactory2", reinterpret_cast<void*>(&::CreateDXGIFactory2)},
        {"kernel32.dll", "VerSetConditionMask", reinterpret_cast<void*>(&VerSetConditionMask)},
        {"kernel32.dll", "VerifyVersionInfoA", reinterpret_cast<void*>(&VerifyVersionInfoA)},
        {"kernel32.dll", "GlobalMemoryStatusEx", reinterpret_cast<void*>(&GlobalMemoryStatusEx)},
        {"kernel32.dll", "GetLogicalProcessorInformation",
         reinterpret_cast<void*>(&GetLogicalProcessorInformation)},
        {"kernel32.dll", "InitializeCriticalSectionAndSpinCount",
         reinterpret_cast<void*>(&InitializeCriticalSectionAndSpinCount)},
        {"xinput9_1_0.dll", "XInputGetState", reinterpret_cast<void*>(&::XInputGetState)},
        {"xinput9_1_0.dll", "XInputSetState", reinterpret_cast<void*>(&::XInputSetState)},
    };
    for (const auto& e : exports) {
        const HMODULE module = GetModuleHandleA(e.library);
        ASSERT_NE(module, nullptr) << e.library;
        EXPECT_EQ(ModuleOf(module)->GetName().GetString(), e.library);
        EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, e.name)), e.function) << e.library << " " << e.name;
        // Only the library that publishes a name answers to it.
        const HMODULE other = GetModuleHandleA(std::string(e.library) == "d3d8.dll" ? "d3d9.dll" : "d3d8.dll");
        EXPECT_EQ(GetProcAddress(other, e.name), nullptr) << e.name;
    }
    // No file, no library, no path.
    const HMODULE kernel = GetModuleHandleA("kernel32");  // ".dll" appended
    ASSERT_EQ(kernel, GetModuleHandleA("kernel32.dll"));
    EXPECT_FALSE(ModuleOf(kernel)->HasLibrary());
    EXPECT_TRUE(ModuleOf(kernel)->GetPath().IsEmpty());

    // The published functions answer through the table.
    auto processors = As<BOOL(PSYSTEM_LOGICAL_PROCESSOR_INFORMATION, PDWORD)>(
        GetProcAddress(kernel, "GetLogicalProcessorInformation"));
    DWORD length = 0;
    SetLastError(0);
    EXPECT_FALSE(processors(nullptr, &length));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_GT(length, 0u);
    auto memory = As<BOOL(LPMEMORYSTATUSEX)>(GetProcAddress(kernel, "GlobalMemoryStatusEx"));
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    EXPECT_TRUE(memory(&status));
    EXPECT_GT(status.ullTotalPhys, 0u);
}

TEST(CHModuleTest, SubsystemsNotYetEmulatedReportTheirFailures) {
    ID3D11Device* device = reinterpret_cast<ID3D11Device*>(1);
    D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
    ID3D11DeviceContext* context = reinterpret_cast<ID3D11DeviceContext*>(1);
    auto create = As<decltype(::D3D11CreateDevice)>(GetProcAddress(GetModuleHandleA("d3d11"), "D3D11CreateDevice"));
    // Direct3D 11 devices are emulated: the export makes one (9_x at least).
    ASSERT_EQ(create(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, &device, &level,
                     &context),
              S_OK);
    ASSERT_NE(device, nullptr);
    ASSERT_NE(context, nullptr);
    context->Release();
    EXPECT_EQ(device->Release(), 0u);

    ID3DBlob* code = reinterpret_cast<ID3DBlob*>(1);
    auto compile = As<decltype(::D3DCompile)>(GetProcAddress(GetModuleHandleA("d3dcompiler_46"), "D3DCompile"));
    EXPECT_EQ(compile("x", 1, nullptr, nullptr, nullptr, "main", "ps_5_0", 0, 0, &code, nullptr), E_NOTIMPL);
    EXPECT_EQ(code, nullptr);

    void* out = &out;
    // Only factory interfaces are made; anything else leaves the output alone.
    EXPECT_EQ(::CreateDXGIFactory1(IID_IUnknown, &out), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(out, &out);
    EXPECT_EQ(::DirectInput8Create(nullptr, 0x0800, IID_IUnknown, &out, nullptr), E_NOTIMPL);
    EXPECT_EQ(::Direct3DCreate9(32), nullptr);

    auto getState = As<decltype(::XInputGetState)>(GetProcAddress(GetModuleHandleA("xinput9_1_0"), "XInputGetState"));
    XINPUT_STATE state{};
    EXPECT_EQ(getState(0, &state), ERROR_CALL_NOT_IMPLEMENTED);
}

TEST(CHModuleTest, UnknownNamesAndLibrariesFindNothing) {
    SetLastError(kSentinel);
    const HMODULE kernel = GetModuleHandleA("kernel32");
    EXPECT_EQ(GetProcAddress(kernel, "GetNativeSystemInfo"), nullptr);
    EXPECT_EQ(GetProcAddress(kernel, "getlogicalprocessorinformation"), nullptr);  // names are exact
    EXPECT_EQ(GetProcAddress(kernel, ""), nullptr);
    EXPECT_EQ(GetProcAddress(kernel, reinterpret_cast<LPCSTR>(std::uintptr_t{7})), nullptr);  // ordinals
    EXPECT_EQ(GetProcAddress(nullptr, "GetLogicalProcessorInformation"), nullptr);
    for (const char* name : {"user32.dll", "ntdll.dll", "user32", "KERNEL32.DLL", "kernel32.DLL", "kernel32.dll.dll"})
        EXPECT_EQ(GetModuleHandleA(name), nullptr) << name;  // "KERNEL32.DLL" becomes "KERNEL32.DLL.dll"
    EXPECT_EQ(GetModuleHandleW(u"KERNEL32.dll"), nullptr);  // the exact name only
    EXPECT_EQ(GetModuleHandleW(u""), nullptr);

    // A handle that is no module.
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(event), "GetLogicalProcessorInformation"), nullptr);
    EXPECT_EQ(GetLastError(), kSentinel) << "look-ups that find nothing leave the last error alone";
    CloseHandle(event);
}

TEST(CHModuleTest, SystemLibrariesCountLoadsAndOutliveExtraFrees) {
    const HMODULE xinput = GetModuleHandleA("xinput9_1_0.dll");
    ASSERT_NE(xinput, nullptr);
    const std::int32_t base = References(xinput);

    const HMODULE loaded = LoadLibraryA("XINPUT9_1_0.DLL");  // looked up in lower case
    EXPECT_EQ(loaded, xinput);
    EXPECT_EQ(References(xinput), base + 1);
    EXPECT_EQ(LoadLibraryExW(u"XInput9_1_0.dll", nullptr, 0), xinput);
    EXPECT_EQ(References(xinput), base + 2);
    EXPECT_TRUE(FreeLibrary(loaded));
    EXPECT_TRUE(FreeLibrary(loaded));
    EXPECT_EQ(References(xinput), base);

    // One free too many does not destroy a library the table still names.
    EXPECT_TRUE(FreeLibrary(loaded));
    EXPECT_EQ(References(xinput), base);
    EXPECT_EQ(GetModuleHandleA("xinput9_1_0.dll"), xinput);
    EXPECT_NE(GetProcAddress(xinput, "XInputSetState"), nullptr);

    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    EXPECT_EQ(LoadLibraryExW(nullptr, nullptr, 0), nullptr);
    EXPECT_TRUE(FreeLibrary(nullptr));
}

TEST_F(ModuleFilesTest, RealSharedLibraryLoadsByPath) {
    if (!CopyIn("/usr/lib/x86_64-linux-gnu/libz.so.1", "libz.so.1")) GTEST_SKIP() << "no libz.so.1";

    const HMODULE zlib = LoadLibraryA("C:/Game/libz.so.1");
    ASSERT_NE(zlib, nullptr);
    EXPECT_TRUE(ModuleOf(zlib)->HasLibrary());
    EXPECT_EQ(ModuleOf(zlib)->GetName().GetString(), "libz.so.1");
    EXPECT_EQ(References(zlib), 1);

    // The published CRC-32 check value.
    using Crc32 = unsigned long(unsigned long, const unsigned char*, unsigned);
    auto crc32 = As<Crc32>(GetProcAddress(zlib, "crc32"));
    ASSERT_NE(crc32, nullptr);
    EXPECT_EQ(crc32(0, reinterpret_cast<const unsigned char*>("123456789"), 9), 0xCBF43926ul);
    EXPECT_EQ(GetProcAddress(zlib, "no_such_function"), nullptr);
    EXPECT_EQ(GetProcAddress(zlib, "D3DCompile"), nullptr);

    // Loading again by path, or by a path with the same last component,
    // gives the same module.
    EXPECT_EQ(LoadLibraryA("C:/Game/libz.so.1"), zlib);
    EXPECT_EQ(LoadLibraryExW(u"C:/Game/./libz.so.1", nullptr, 0), zlib);
    EXPECT_EQ(References(zlib), 3);
    EXPECT_EQ(GetModuleHandleW(u"libz.so.1"), zlib);
    EXPECT_EQ(GetModuleHandleA("libz.so.1"), nullptr);  // looks for "libz.so.1.dll"
    EXPECT_EQ(References(zlib), 3) << "GetModuleHandle takes no reference";

    char path[MAX_PATH];
    EXPECT_EQ(GetModuleFileNameA(zlib, path, sizeof path), std::strlen("C:\\Game\\libz.so.1"));
    EXPECT_STREQ(path, "C:\\Game\\libz.so.1");

    EXPECT_TRUE(FreeLibrary(zlib));
    EXPECT_TRUE(FreeLibrary(zlib));
    EXPECT_EQ(References(zlib), 1);
    EXPECT_TRUE(FreeLibrary(zlib));  // the last reference: unloaded
    EXPECT_EQ(GetModuleHandleW(u"libz.so.1"), nullptr);
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(zlib)) << "a module that is gone is not freed again";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetProcAddress(zlib, "crc32"), nullptr);
}

TEST_F(ModuleFilesTest, ModuleNamesAreTheLastPosixComponent) {
    // Backslashes do not separate: the whole Windows path is the name.
    const HMODULE windowsStyle = LoadLibraryA("C:\\Game\\absent.dll");
    ASSERT_NE(windowsStyle, nullptr);
    EXPECT_EQ(ModuleOf(windowsStyle)->GetName().GetString(), "C:\\Game\\absent.dll");
    const HMODULE posixStyle = LoadLibraryA("C:/Game/absent.dll");
    EXPECT_NE(posixStyle, windowsStyle);
    EXPECT_EQ(ModuleOf(posixStyle)->GetName().GetString(), "absent.dll");
    EXPECT_EQ(GetModuleHandleA("absent"), posixStyle);
    EXPECT_TRUE(FreeLibrary(windowsStyle));
    EXPECT_TRUE(FreeLibrary(posixStyle));
}

TEST_F(ModuleFilesTest, MissingAndForeignFilesGiveModulesWithoutFunctions) {
    std::ofstream(mFolder + "/notelf.dll") << "MZ but nothing more";
    // A bare name is a file in the current folder, never one the dynamic
    // loader would find on its own search path.
    for (const char* name : {"C:/Game/missing.dll", "C:/Game/notelf.dll", "C:/Game", "nowhere/lib.dll", "libz.so.1"}) {
        SetLastError(kSentinel);
        const HMODULE module = LoadLibraryA(name);
        ASSERT_NE(module, nullptr) << name;
        EXPECT_FALSE(ModuleOf(module)->HasLibrary()) << name;
        EXPECT_EQ(GetProcAddress(module, "crc32"), nullptr) << name;
        EXPECT_EQ(ModuleOf(module)->GetResource(CWinResourceID(u"X"), CWinResourceID(u"Y")), nullptr);
        EXPECT_TRUE(FreeLibrary(module));
    }
}

namespace {

std::vector<DWORD> sEntryCalls;
HMODULE sEntryModule = nullptr;

BOOL RefusingEntry(HINSTANCE module, DWORD reason, LPVOID reserved) {
    sEntryCalls.push_back(reason);
    sEntryModule = module;
    EXPECT_EQ(reserved, nullptr);
    return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
}

BOOL AcceptingEntry(HINSTANCE module, DWORD reason, LPVOID) {
    sEntryCalls.push_back(reason);
    sEntryModule = module;
    return TRUE;
}

}  // namespace

TEST_F(ModuleFilesTest, EntryPointsSeeAttachAndDetach) {
    CHModule::SetModuleValue(Text("Refuser.DLL"), Text(kDllMain), reinterpret_cast<void*>(&RefusingEntry));
    CHModule::SetModuleValue(Text("accepter.dll"), Text(kDllMain), reinterpret_cast<void*>(&AcceptingEntry));
    // The first registration of a pair stays.
    CHModule::SetModuleValue(Text("ACCEPTER.dll"), Text(kDllMain), reinterpret_cast<void*>(&RefusingEntry));
    EXPECT_EQ(CHModule::GetValueKey(Text("Accepter.DLL"), Text("DllMain")).GetUTF8(), std::string("accepter.dll_DllMain"));

    sEntryCalls.clear();
    EXPECT_EQ(LoadLibraryA("C:/Game/refuser.dll"), nullptr);
    EXPECT_EQ(sEntryCalls, (std::vector<DWORD>{DLL_PROCESS_ATTACH, DLL_PROCESS_DETACH}));
    EXPECT_EQ(GetModuleHandleW(u"refuser.dll"), nullptr) << "a refused module is closed";

    sEntryCalls.clear();
    const HMODULE accepter = LoadLibraryA("C:/Game/accepter.dll");
    ASSERT_NE(accepter, nullptr);
    EXPECT_EQ(sEntryModule, accepter);
    EXPECT_EQ(LoadLibraryA("C:/Game/accepter.dll"), accepter);  // no second attach
    EXPECT_EQ(sEntryCalls, (std::vector<DWORD>{DLL_PROCESS_ATTACH}));
    EXPECT_TRUE(FreeLibrary(accepter));
    EXPECT_TRUE(FreeLibrary(accepter));
    EXPECT_EQ(sEntryCalls, (std::vector<DWORD>{DLL_PROCESS_ATTACH, DLL_PROCESS_DETACH, DLL_PROCESS_DETACH}));
    EXPECT_EQ(CallDllMain(ModuleOf(GetModuleHandleA("kernel32")), DLL_PROCESS_ATTACH), TRUE);
}

TEST_F(ModuleFilesTest, ResourcesComeFromTheModuleFileAndAreCached) {
    std::ofstream(mFolder + "/t.rc") << "LANGUAGE 0x09, 0x01\n1 RCDATA { \"hello\", \"\\0\" }\n"
                                        "IconData RCDATA { \"named-data\" }\n";
    const std::string in = "cd '" + mFolder + "' && ";
    if (std::system((in + "llvm-rc -fo t.res t.rc >/dev/null 2>&1").c_str()) != 0 ||
        std::system((in + "lld-link /dll /noentry /machine:x64 /out:t.dll t.res >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "llvm-rc / lld-link not available";

    const HMODULE module = LoadLibraryA("C:/Game/t.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_FALSE(ModuleOf(module)->HasLibrary()) << "a PE file is no library of this platform";

    CWinResourceID one;
    one.SetID(1u);
    CWinResourceID rcdata;
    rcdata.SetID(10u);
    CHResource* hello = ModuleOf(module)->GetResource(one, rcdata);
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->GetRetainCount(), 2) << "the caller's and the cache's";
    EXPECT_EQ(hello->GetModule(), module);
    ASSERT_NE(hello->GetData(), nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(hello->GetData())), "hello");

    EXPECT_EQ(ModuleOf(module)->GetResource(one, rcdata), hello);
    EXPECT_EQ(hello->GetRetainCount(), 3);
    CHResource* named = ModuleOf(module)->GetResource(CWinResourceID(u"icondata"), rcdata);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(named->GetData()), 10), "named-data");
    CWinResourceID two;
    two.SetID(2u);
    EXPECT_EQ(ModuleOf(module)->GetResource(two, rcdata), nullptr);

    hello->Release();
    hello->Release();
    // Unloading drops only the cache's references: a resource still held
    // keeps its data until its holder lets go (the address sanitizer reports
    // a read of freed memory or anything left behind).
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleW(u"t.dll"), nullptr);
    EXPECT_EQ(named->GetRetainCount(), 1);
    EXPECT_EQ(std::string(static_cast<const char*>(named->GetData()), 10), "named-data");
    named->Release();
}

TEST_F(ModuleFilesTest, ConcurrentLoadsAndFreesKeepCountsRight) {
    const HMODULE xinput = GetModuleHandleA("xinput9_1_0");
    const std::int32_t base = References(xinput);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) {
                const HMODULE a = LoadLibraryA("C:/Game/shared.dll");
                const HMODULE b = LoadLibraryA("xinput9_1_0.dll");
                EXPECT_NE(GetProcAddress(b, "XInputGetState"), nullptr);
                EXPECT_TRUE(FreeLibrary(b));
                EXPECT_TRUE(FreeLibrary(a));
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(References(xinput), base);
    EXPECT_EQ(GetModuleHandleW(u"shared.dll"), nullptr);
}

TEST(CHModuleTest, TheProgramsOwnModule) {
    ASSERT_EQ(COskelVFS::Get(), nullptr);
    CTovrashDrive::ChangeDirectory(Text("C:"));
    CString expected = CTovrashLocations::LegacyWindowsExePath();  // "C:\oskel_installdir\<program>.exe"
    expected.Replace(Text(".exe"), Text(".dll"), false);
    const std::string path = expected.GetUTF8();

    const CString name = Text(path.substr(path.rfind('\\') + 1).c_str());
    const bool first = GetModuleHandleW(name.GetUTF16()) == nullptr;  // made once per process
    const HMODULE main = GetModuleHandleA(nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(GetModuleHandleW(nullptr), main);
    EXPECT_EQ(ModuleOf(main)->GetName().GetString(), path.substr(path.rfind('\\') + 1));
    EXPECT_EQ(std::string(ModuleOf(main)->GetPath().GetUTF8()), path);
    if (first) {
        EXPECT_EQ(std::string(CTovrashDrive::GetCurrentDir().GetUTF8()), path.substr(0, path.rfind('\\') + 1))
            << "making the main module moves the current directory to its folder";
    }
    EXPECT_EQ(GetModuleHandleW(name.GetUTF16()), main);

    char buffer[MAX_PATH];
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, sizeof buffer), path.size());
    EXPECT_EQ(std::string(buffer), path);
    EXPECT_EQ(GetModuleFileNameA(main, buffer, sizeof buffer), path.size());

    // One byte too small: cut, terminated, ERROR_INSUFFICIENT_BUFFER.
    std::vector<char> small(path.size(), '#');
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameA(main, small.data(), static_cast<DWORD>(small.size())), small.size());
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(small.back(), '\0');
    EXPECT_EQ(std::string(small.data()), path.substr(0, path.size() - 1));
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameA(main, buffer, 0), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    // A system library has an empty path.
    SetLastError(kSentinel);
    EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA("dsound"), buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GetLastError(), kSentinel);

    // The program's module outlives a stray FreeLibrary.
    EXPECT_TRUE(FreeLibrary(main));
    EXPECT_EQ(GetModuleHandleA(nullptr), main);
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, sizeof buffer), path.size());
    CTovrashDrive::ChangeDirectory(Text("C:\\"));
}

// Under code page 932 a cut path keeps whole characters: "表" is 0x95 0x5C,
// and its lead byte alone would leave half a character before the terminator.
TEST_F(ModuleFilesTest, CutFileNamesEndBetweenDoubleByteCharacters) {
    tovrash_test::CTypeLocaleGuard guard;
    if (!tovrash_test::EnsureLocale("ja_JP", "WINDOWS-31J", "ja_JP.WINDOWS-31J") ||
        !std::setlocale(LC_CTYPE, "ja_JP.WINDOWS-31J"))
        GTEST_SKIP() << "no code page 932 locale here";
    const HMODULE module = LoadLibraryExW(u"C:/Game/\u8868x.dll", nullptr, 0);
    ASSERT_NE(module, nullptr);
    const std::string whole = "C:\\Game\\\x95\x5Cx.dll";

    char buffer[MAX_PATH];
    EXPECT_EQ(GetModuleFileNameA(module, buffer, sizeof buffer), whole.size());
    EXPECT_EQ(std::string(buffer), whole);

    struct Case {
        DWORD size;
        const char* kept;
    };
    for (Case c : {Case{10, "C:\\Game\\"}, Case{11, "C:\\Game\\\x95\x5C"}, Case{9, "C:\\Game\\"}}) {
        std::vector<char> small(c.size, '#');
        SetLastError(0);
        EXPECT_EQ(GetModuleFileNameA(module, small.data(), c.size), c.size) << c.size;
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(std::string(small.data()), c.kept) << c.size;
        EXPECT_EQ(small.back(), '\0');
    }
    EXPECT_TRUE(FreeLibrary(module));
}

// A shared library built for the test with the system's C compiler, loaded
// and called through the emulated module functions.
TEST_F(ModuleFilesTest, LibraryBuiltForTheTestLoadsAndAnswers) {
    const std::string source = mFolder + "/plugin.c";
    std::ofstream(source) << "int plugin_version = 7;\n"
                             "int plugin_add(int a, int b) { return a + b; }\n"
                             "const char* plugin_name(void) { return \"plugin\"; }\n";
    const std::string command = "cc -shared -fPIC -o '" + mFolder + "/plugin.so' '" + source + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no C compiler";

    const HMODULE plugin = LoadLibraryA("C:/Game/plugin.so");
    ASSERT_NE(plugin, nullptr);
    EXPECT_TRUE(ModuleOf(plugin)->HasLibrary());
    using Add = int(int, int);
    using Name = const char*();
    auto add = As<Add>(GetProcAddress(plugin, "plugin_add"));
    auto name = As<Name>(GetProcAddress(plugin, "plugin_name"));
    auto version = reinterpret_cast<const int*>(GetProcAddress(plugin, "plugin_version"));
    ASSERT_NE(add, nullptr);
    ASSERT_NE(name, nullptr);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(add(40, 2), 42);
    EXPECT_STREQ(name(), "plugin");
    EXPECT_EQ(*version, 7);
    EXPECT_EQ(GetProcAddress(plugin, "plugin_missing"), nullptr);
    EXPECT_TRUE(FreeLibrary(plugin));
    EXPECT_EQ(GetModuleHandleW(u"plugin.so"), nullptr) << "unloaded with its last reference";
}
