#pragma once
// The work behind the application's start-up operations, one function per
// concern taking what it needs as arguments: the application's members call
// them with its own fields.

#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "graphics/VoWindowSettings.h"

namespace vorn {
class VoCommandlineArgs;
class VoDataSetManager;
class VoIAllocPool;
class VoIAllocTracker;
class VoMemoryMapDirectory;
class VoStorageManager;
class VoVirtualMemoryManager;
class VoWorkerMap;
struct StereoRenderingParams;
}  // namespace vorn

namespace game {
class GameLocaleSystem;
class LanguageDataManager;
class StorageSystem;

// The storage memory map, built in: 14 pools.
extern const char g_storageMemoryMap[];
}  // namespace game

namespace TZK4 {
namespace startup {

// What the porting shell keeps of the display.
struct DisplayOptions {
    bool fullscreen = true;
    int width = 800;
    int height = 600;
};
// Fills the options (they come in with the hardware settings' values) and
// answers true; false when there is no shell game object.
using DisplayOptionsLoader = bool (*)(DisplayOptions& options);
// Installed by the porting shell; null asks nobody.
void setDisplayOptionsLoader(DisplayOptionsLoader loader);

// "-safemode", "+connect_lobby <number>" and "-wipe_cloud_saves".
void processCommandLine(const vorn::VoCommandlineArgs& args, bool& safeMode, unsigned long long& lobby);
// The argument after the last "iam", or null.
const char* findLogForMeUsername(const vorn::VoCommandlineArgs& args);

// A directory made from `system` and constructed with the rest, or null.
vorn::VoMemoryMapDirectory* newMemoryDirectory(vorn::VoIAllocPool& system, vorn::VoVirtualMemoryManager* manager,
                                               vorn::VoIAllocPool* virtualAllocator, vorn::VoIAllocTracker* tracker,
                                               const char* fileName);
// The first pool that start-up takes from the application directory without
// asking ("APP", "APP_TEMPORARY") and the directory lacks, or null.
const char* missingApplicationPool(vorn::VoMemoryMapDirectory& application);
// Parses the built-in storage map into the directory: VO_EDOOFUS when it
// cannot be opened, else the directory's parse result.
vorn::VOerrno parseStorageMemoryMap(vorn::VoMemoryMapDirectory& directory, const char* text, std::size_t length);

// "ultra", "high", "medium", "low" or "ultralow" for the ratings.
const char* graphicsDetailFromRatings(int systemRating, int cpuRating, int graphicsRating);
// The hardware-settings documents set up from the application directory's
// pools; false only when the machine cannot be described.
bool initialiseHardwareSettings(vorn::VoMemoryMapDirectory& application, const char* personalFolder,
                                bool loadUserSettings, bool safeMode);

int presentIntervalFromVsync(int vsync);
// The window settings from the configuration and the arguments; fills the
// stereo parameters the settings point at.
vorn::VoWindowSettings makeWindowSettings(const vorn::VoCommandlineArgs& args, vorn::StereoRenderingParams& stereo);

// The worker map file named by the configuration, read through the storage
// manager; null on any failure.
vorn::VoWorkerMap* readWorkerMap(vorn::VoMemoryMapDirectory& application, vorn::VoStorageManager& storage,
                                 const char* fileName);
// The configuration's worker map file, or "system/workerMap.xml".
const char* workerMapFileName();

// The worker set "storage" goes to the content manager and the patch
// manager (null to both when the map has none).
void giveStorageWorkers(game::StorageSystem& storage, vorn::VoWorkerMap& workers);

// Starts the motion-seat interface when the configuration's "motion" is
// enabled and its "ip" names "dbox" (any case); answers whether it started.
bool startMotionSeat();

// Loads the base language data for the locale's record and waits: 0 when
// it gave the language manager a file or there is nothing to load, else
// the error (VO_ENOENT when the set ended without a new file).
std::uint32_t loadBaseLanguageData(const game::GameLocaleSystem& locale, vorn::VoDataSetManager* dataSets,
                                   vorn::VoIAllocPool& temporary, const game::LanguageDataManager* languages);

// The same; a failure logs its "ASSERT: " line and ends the process with
// status 1.
void loadLanguageDataOrExit(const game::GameLocaleSystem& locale, vorn::VoDataSetManager* dataSets,
                            vorn::VoIAllocPool& temporary, const game::LanguageDataManager* languages);

// The SSE3 and processor checks; a failed check fills the error box with its
// texts, the processor check's last.
bool checkHardware(const game::LanguageDataManager* language);

// The language text of the key, or the key itself when it has none.
const char* languageText(const game::LanguageDataManager* language, const char* key);
// The error box's title and message from two language keys, each cut at
// its buffer's 1024 units.
void setErrorBoxTexts(const game::LanguageDataManager* language, const char* titleKey, const char* messageKey);

}  // namespace startup
}  // namespace TZK4
