// The game's Windows-style entry: process-wide set-up before any engine
// object exists, then the application object and its frame loop.

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "AccessibilityShortcuts.h"
#include "Application.h"
#include "TovrashWindows.h"
#include "Tovrash/WinDrives.h"
#include "core/kernel/VoCommandlineArgs.h"
#include "core/kernel/VoLog.h"
#include "core/kernel/VoSingleton.h"
#include "core/memory/VoMemoryHeap.h"
#include "core/message_dialog/VoMessageDialog.h"
#include "core/parallel/VoProcessorInfo.h"
#include "hardware_settings/VoHardwareInfo.h"
#include "locale/GameLocaleSystem.h"
#include "steam/steam_api.h"
#include "storage/StorageGlobals.h"

namespace TZK4 {
char g_careerType[64];
char g_raceType[64];
char g_trackName[64];
char g_trackFolder[64];
char g_trackRoute[64];
}  // namespace TZK4

namespace game {
unsigned g_numberOfRacesLoaded;
unsigned g_dlcLoaded;
unsigned g_gameDiscVersion;
}  // namespace game

namespace {

unsigned g_nodePathId;
unsigned g_nodePathPrevId;
char g_deviceID[128];
char g_graphicsDriverVersion[128];

}  // namespace

// The crash filter: a one-page description of what the game was doing goes
// with the mini-dump.
Tovrash::LONG GenerateDump(void* exceptionPointers) {
    char comment[512];
    std::snprintf(comment, sizeof comment,
                  "Career Type: %s\nRace: %s\nTrack: %s, %s, %s\nRaces: %u\nNodeId: %u, %u\nDLC: 0x%08X\nDevice: "
                  "%s\nDriver: %s\n",
                  TZK4::g_careerType, TZK4::g_raceType, TZK4::g_trackName, TZK4::g_trackFolder, TZK4::g_trackRoute,
                  game::g_numberOfRacesLoaded, g_nodePathId, g_nodePathPrevId, game::g_dlcLoaded, g_deviceID,
                  g_graphicsDriverVersion);
    SteamAPI_SetMiniDumpComment(comment);
    std::uint32_t code = 0;
    if (exceptionPointers) {
        // The exception record's first word is its code.
        const void* record = *static_cast<void* const*>(exceptionPointers);
        if (record) std::memcpy(&code, record, sizeof code);
    }
    SteamAPI_WriteMiniDump(code, exceptionPointers, game::g_gameDiscVersion);
    return 1;
}

// The process command line as 8-bit strings. Each string is sized by asking
// the conversion first, so arguments outside ASCII arrive whole.
void GetAppArgs(vorn::VoCommandlineArgs& record, vorn::VoIAllocPool& pool) {
    int count = 0;
    Tovrash::LPWSTR* wide = Tovrash::CommandLineToArgvW(Tovrash::GetCommandLineW(), &count);
    if (!wide) {
        record = vorn::VoCommandlineArgs();
        return;
    }
    std::vector<std::string> strings(static_cast<std::size_t>(count));
    std::vector<const char*> pointers(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        int length = 0;
        while (wide[i][length]) ++length;
        std::string& text = strings[static_cast<std::size_t>(i)];
        if (length > 0) {
            const int size = Tovrash::WideCharToMultiByte(0, 0x400, wide[i], length, nullptr, 0, nullptr, nullptr);
            text.resize(static_cast<std::size_t>(size > 0 ? size : 0));
            if (size > 0)
                Tovrash::WideCharToMultiByte(0, 0x400, wide[i], length, text.data(), size, nullptr, nullptr);
        }
        pointers[static_cast<std::size_t>(i)] = text.c_str();
    }
    Tovrash::LocalFree(wide);
    record = vorn::VoCommandlineArgs(count, pointers.data(), pool);
    // A command line the start-up heap cannot hold is kept whole in the
    // process heap rather than cut.
    if (record.size() != static_cast<std::size_t>(count)) record = vorn::VoCommandlineArgs(count, pointers.data());
}

namespace {

// Entry 0 from its last backslash on (the whole entry when it has none).
void programFileName(const vorn::VoCommandlineArgs& record, char (&name)[512]) {
    std::snprintf(name, sizeof name, "%s", record.empty() ? "" : record[0]);
    if (const char* slash = std::strrchr(name, '\\')) std::memmove(name, slash + 1, std::strlen(slash + 1) + 1);
}

void openGameLog(const vorn::VoCommandlineArgs& record) {
    Tovrash::SYSTEMTIME now{};
    Tovrash::GetLocalTime(&now);
    char fileName[260];
    std::snprintf(fileName, sizeof fileName, "%s_%02d_%02d_%04d_%02d_%02d.txt", game::StorageGlobals::m_gameName,
                  now.wDay, now.wMonth, now.wYear, now.wHour, now.wMinute);
    char folder[260];
    std::snprintf(folder, sizeof folder, "%s", "C:\\Oskel\\Steam\\Storage");
    vorn::VoLogWin*& log = vorn::VoSingleton<vorn::VoLogWin*>::it();
    if (!log) log = new (std::nothrow) vorn::VoLogWin();
    if (!log) return;
    log->open(fileName, folder);
    char program[512];
    programFileName(record, program);
    log->printPlain("Quendarloft Log - %s - %02d/%02d/%04d %02d:%02d\n", program, now.wDay, now.wMonth, now.wYear,
                    now.wHour, now.wMinute);
}

}  // namespace

int WINAPI WinMain(Tovrash::HINSTANCE, Tovrash::HINSTANCE, Tovrash::LPSTR, int) {
    Tovrash::SetUnhandledExceptionFilter(&GenerateDump);
    if (!Tovrash::HeapSetInformation(nullptr, static_cast<Tovrash::HEAP_INFORMATION_CLASS>(1), nullptr, 0)) return 1;

    TZK4::Application::setDefaultHeapFlags();
    alignas(16) unsigned char heapBuffer[4096];
    auto* heap = new (std::nothrow) vorn::VoMemoryHeap(
        heapBuffer, sizeof heapBuffer,
        vorn::VoMemoryHeap::VoHeapInitialiser(vorn::VoAllocInitialiser::s_defaultFlags, "unknown", nullptr, 0));
    if (!heap) return 1;
    auto* record = new (std::nothrow) vorn::VoCommandlineArgs();
    if (!record) return 1;
    GetAppArgs(*record, *heap);

    // The alternative build: never on this platform (no AVX build), and
    // "-noavx" from entry 1 on skips the question.
    if (!record->empty() && !record->contains("-noavx", 1) && vorn::isAVXSupported()) {
        char program[512];
        std::snprintf(program, sizeof program, "%s", "\"Strevanta.exe\"");
        if (char* extension = std::strstr(program, ".exe")) *extension = '\0';
        std::strncat(program, "_avx.exe", sizeof program - std::strlen(program) - 1);
        std::string commandLine = program;
        for (std::size_t i = 1; i < record->size(); ++i) {
            commandLine += ' ';
            commandLine += (*record)[i];
        }
        if (commandLine.size() > 4095) commandLine.resize(4095);
        const auto result = reinterpret_cast<std::intptr_t>(
            Tovrash::ShellExecuteA(nullptr, nullptr, program, commandLine.c_str(), nullptr, 5));
        if (result >= 33) Tovrash::ExitProcess(0);
        vorn::voMessageDialogShowDirtyDisc();
    }

    voRacing::AccessibilityShortcuts::disable();

    {
        char folder[512];
        std::snprintf(folder, sizeof folder, "%s", record->empty() ? "" : (*record)[0]);
        if (char* slash = std::strrchr(folder, '\\')) {
            *slash = '\0';
            Tovrash::tovrash_chdir(folder);
        }
    }

    SteamAPI_Init();

    for (std::size_t i = 0; i < record->size(); ++i)
        if (record->find("-logging", i) == static_cast<int>(i)) openGameLog(*record);

    {
        vorn::VoProcessorInfo& processors = vorn::VoSingleton<vorn::VoProcessorInfo>::it();
        processors.initialise();
        if (!vorn::VoProcessorInfo::isWindows7OrLater() && processors.getSystemCoreCount() >= 2 &&
            processors.isHyperThreading())
            Tovrash::SetProcessAffinityMask(Tovrash::GetCurrentProcess(), processors.getAffinityMask(0));
    }

    Tovrash::HANDLE mutex = Tovrash::CreateMutexA(nullptr, FALSE, game::StorageGlobals::s_gameMutexName);
    if (mutex && Tovrash::GetLastError() != 183) {
        auto* application = new TZK4::Application(*record);
        application->run();
    }

    if (mutex) Tovrash::CloseHandle(mutex);
    char16_t message[1024] = {};
    {
        game::GameLocaleSystem locale;
        locale.getErrorMsgGameAlreadyRunning(message, 1024);
    }
    Tovrash::MessageBoxW(nullptr, message, Tovrash::TovrashGet2ByteFor4ByteString(L"Strevanta"), 0);
    SteamAPI_Shutdown();
    voRacing::AccessibilityShortcuts::enable();
    delete record;
    delete heap;
    return 1;
}
