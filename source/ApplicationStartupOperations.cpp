// The application's start-up operations: command-line switches, the four
// memory maps, the hardware settings, the window, the worker map, the base
// language data and the hardware checks with their error box.

#include "ApplicationStartupOperations.h"

#include <atomic>
#include <cstring>
#include <new>

#include "Application.h"
#include "ApplicationLog.h"
#include "Tovrash/OskelShell.h"
#include "TovrashWindows.h"
#include "VoHardwareSettingsLoader.h"
#include "TitleID.h"
#include "WindowPlugin.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/dataset/VoDataSetResources.h"
#include "core/kernel/VoCommandlineArgs.h"
#include "core/kernel/VoLogForMe.h"
#include "core/kernel/VoSingleton.h"
#include "core/kernel/VoUnicode.h"
#include "core/memory/VoAllocPoolBase.h"
#include "core/memory/VoMemoryHeap.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoIWaitable.h"
#include "core/parallel/VoWorkerMap.h"
#include "core/storage/VoStorageManager.h"
#include "core/xml/VoXmlTreeFactory.h"
#include "global/VoGlobalStorageManager.h"
#include "hardware_settings/VoHardwareSettingsConfig.h"
#include "hardware_settings/VoHardwareSettingsDocument.h"
#include "locale/GameLocaleSystem.h"
#include "locale/LanguageDataManager.h"
#include "physics_vehicle/MotionPlatform.h"
#include "storage/FileSystemPatchManager.h"
#include "storage/StorageSystem.h"
#include "core/storage/VoContentManager.h"
#include "render/VoStereoRenderingParams.h"
#include "steam/isteamremotestorage.h"
#include "steam/steam_api.h"

namespace game {

const char g_storageMemoryMap[] =
    "<?xml version=\"1.0\"?>\n"
    "<memorymap name=\"STORAGE\">\n"
    "  <memorypool name=\"STORAGE_TEMPORARY\" type=\"HEAP\" size=\"5mb\" align=\"16\" virtual=\"1\" shared=\"1\" assertOnFail=\"1\" />\n"
    "  <memorypool name=\"STORAGE_MANAGER\" type=\"HEAP\" size=\"256kb\" align=\"16\" virtual=\"1\" assertOnFail=\"1\" />\n"
    "  <memorypool name=\"FILE_STREAM_DEVICE\" type=\"HEAP\" size=\"784kb\" align=\"16\" virtual=\"0\" assertOnFail=\"1\" />\n"
    "  <memorypool name=\"FILE_STREAM\" type=\"HEAP\" size=\"1536kb\" align=\"16\" virtual=\"0\" assertOnFail=\"1\" />\n"
    "  <memorypool name=\"SPEECH_STORAGE_DEVICE\" type=\"HEAP\" size=\"600kb\" align=\"16\" virtual=\"0\" assertOnFail=\"1\" />\n"
    "  <memorypool name=\"DATA_SERIALISER_WORKING\" type=\"HEAP\" size=\"15mb\" align=\"16\" virtual=\"1\" shared=\"1\" assertOnFail=\"1\" />\n"
    "  <memorypool name=\"CONTENT_MANAGER\" type=\"HEAP\" size=\"64kb\" align=\"16\" virtual=\"0\" shared=\"1\" assertOnFail=\"1\" />\n"
    "  <memorypool name=\"STORAGE_DEVICE\" type=\"HEAP\" size=\"1mb\" align=\"16\" virtual=\"1\" shared=\"1\" assertOnFail=\"1\" />\n"
    "  <memorypool name=\"PATCH_MANAGER\" type=\"HEAP\" size=\"64kb\" align=\"16\" virtual=\"0\" assertOnFail=\"1\" />\n"
    "  <memorypool name=\"NETWORK_FILE_STREAM_DEVICE\" type=\"HEAP\" size=\"1mb\" align=\"16\" virtual=\"1\" assertOnFail=\"1\" />\n"
    "  <memorypool name=\"NETWORK_FILE_STREAM\" type=\"HEAP\" size=\"2mb\" align=\"16\" virtual=\"1\" assertOnFail=\"1\" />\n"
    "  <memorypool name=\"NETWORK_STORAGE_DEVICE\" type=\"HEAP\" size=\"350kb\" align=\"16\" virtual=\"1\" shared=\"1\" assertOnFail=\"1\" />\n"
    "  <memorypool name=\"SAVE_STORAGE_DEVICE\" type=\"HEAP\" size=\"350kb\" align=\"16\" virtual=\"1\" shared=\"1\" assertOnFail=\"1\" />\n"
    "  <memorypool name=\"NETWORK\" type=\"HEAP\" size=\"1mb\" align=\"16\" virtual=\"1\" assertOnFail=\"1\" />\n"
    "</memorymap>\n";

}  // namespace game

namespace TZK4 {

namespace hw = vorn::hardwareSettings;

namespace startup {
namespace {

std::atomic<DisplayOptionsLoader> gDisplayOptionsLoader{nullptr};

bool equalsNoCase(const char* a, const char* b) {
    if (!a || !b) return false;
    for (; *a && *b; ++a, ++b) {
        const char x = (*a >= 'A' && *a <= 'Z') ? char(*a - 'A' + 'a') : *a;
        const char y = (*b >= 'A' && *b <= 'Z') ? char(*b - 'A' + 'a') : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

// Base from the prefix ("0x" hexadecimal, a leading "0" octal, else
// decimal); stops at the first character that does not fit, so a sign gives 0.
unsigned long long parseUnsigned(const char* text) {
    unsigned base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    } else if (text[0] == '0') {
        base = 8;
    }
    unsigned long long value = 0;
    for (;; ++text) {
        unsigned digit;
        const char c = *text;
        if (c >= '0' && c <= '9') digit = unsigned(c - '0');
        else if (c >= 'a' && c <= 'f') digit = unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = unsigned(c - 'A' + 10);
        else break;
        if (digit >= base) break;
        // A number too large for 64 bits keeps the digits that fit.
        if (value > (~0ull - digit) / base) break;
        value = value * base + digit;
    }
    return value;
}

// Each remote file is looked at until the list stops shrinking under us; a
// file that cannot be deleted is passed over, and so is one whose delete
// answers success but leaves the list as long as it was (else the wipe
// would ask for that file for ever).
void wipeCloudSaves() {
    ISteamRemoteStorage* storage = SteamRemoteStorage();
    if (!storage || storage->GetFileCount() < 1) return;
    for (int j = 0; j < storage->GetFileCount();) {
        const int count = storage->GetFileCount();
        const char* name = storage->GetFileNameAndSize(j, nullptr);
        if (name && storage->FileDelete(name) && storage->GetFileCount() < count) continue;
        ++j;
    }
    appLogChannel("ARG", "Wiped all steam cloud saves");
}

hw::Config& config() { return vorn::VoSingleton<hw::Config>::it(); }
hw::Info& info() { return vorn::VoSingleton<hw::Info>::it(); }
hw::Restrictions& restrictions() { return vorn::VoSingleton<hw::Restrictions>::it(); }

// The first child of that name, made when missing; null without a parent.
hw::Node* childNode(hw::Node* parent, const char* name) {
    if (!parent) return nullptr;
    hw::Node* child = hw::NodeTrotter(parent).get(name).getNode();
    return child ? child : parent->addNode(name);
}

int infoInt(const char* node, const char* attribute, int fallback) {
    int value = fallback;
    return info().get(node).getInt(attribute, value) ? value : fallback;
}

}  // namespace

void setDisplayOptionsLoader(DisplayOptionsLoader loader) { gDisplayOptionsLoader.store(loader); }

void processCommandLine(const vorn::VoCommandlineArgs& args, bool& safeMode, unsigned long long& lobby) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const char* argument = args[i];
        if (equalsNoCase(argument, "-safemode")) {
            safeMode = true;
            appLogChannel("ARG", "Safemode enabled.\n");
        } else if (equalsNoCase(argument, "+connect_lobby")) {
            // The number is itself looked at as a switch on the next turn.
            if (const char* number = args[i + 1]) {
                lobby = parseUnsigned(number);
                appLogChannel("ARG", "Launched From Steam Invite to lobby %s.\n", number);
            }
        } else if (equalsNoCase(argument, "-wipe_cloud_saves")) {
            wipeCloudSaves();
        }
    }
}

const char* findLogForMeUsername(const vorn::VoCommandlineArgs& args) {
    const char* name = nullptr;
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (equalsNoCase(args[i], "iam")) name = args[i + 1];
    return name;
}

vorn::VoMemoryMapDirectory* newMemoryDirectory(vorn::VoIAllocPool& system, vorn::VoVirtualMemoryManager* manager,
                                               vorn::VoIAllocPool* virtualAllocator, vorn::VoIAllocTracker* tracker,
                                               const char* fileName) {
    void* memory = system.allocate(sizeof(vorn::VoMemoryMapDirectory), alignof(vorn::VoMemoryMapDirectory));
    if (!memory) return nullptr;
    return new (memory) vorn::VoMemoryMapDirectory(system, manager, virtualAllocator, tracker, false, fileName);
}

const char* missingApplicationPool(vorn::VoMemoryMapDirectory& application) {
    for (const char* name : {"APP", "APP_TEMPORARY"})
        if (!application.getPoolByName(name)) return name;
    return nullptr;
}

vorn::VOerrno parseStorageMemoryMap(vorn::VoMemoryMapDirectory& directory, const char* text, std::size_t length) {
    constexpr std::size_t c_heapSize = 0x100000;
    void* block = vorn::voAllocAligned(c_heapSize, 1);
    if (!block) return vorn::voErrnoSilent(vorn::VO_ENOMEM);
    vorn::VOerrno result;
    {
        vorn::VoMemoryHeap heap(block, c_heapSize, vorn::VoMemoryHeap::VoHeapInitialiser("unknown", 0));
        vorn::VoXmlTreeFactory factory;
        // The factory reads the terminator too.
        if (factory.open(heap, text, static_cast<unsigned long>(length + 1)) != vorn::VO_EOK) {
            result = vorn::VO_EDOOFUS;
        } else {
            {
                vorn::VoXmlTreeIterator root = factory.getIterator();
                while (root.isValid() && root.getName() && root.getName()[0] == '#') ++root;
                result = directory.parseLoadedData(root);
            }
            // The iterator is gone before its tree.
            factory.close();
        }
    }
    vorn::voFreeAligned(block);
    return result;
}

const char* graphicsDetailFromRatings(int systemRating, int cpuRating, int graphicsRating) {
    int r = systemRating < 4 ? systemRating : 4;
    if (cpuRating < r) r = cpuRating;
    if (graphicsRating < r) r = graphicsRating;
    if (r >= 4) return "ultra";
    if (r == 3) return "high";
    if (r == 2) return "medium";
    if (r == 1) return "low";
    return "ultralow";
}

bool initialiseHardwareSettings(vorn::VoMemoryMapDirectory& application, const char* personalFolder,
                                bool loadUserSettings, bool safeMode) {
    vorn::VoIAllocPool* pool = application.getPoolByName("HARDWARE_SETTINGS");
    if (!pool) return true;
    hw::Options& options = hw::Options::it();
    config().init(pool);
    info().init(pool);
    options.init(pool);
    restrictions().init(pool);

    voRacing::HardwareSettingsLoader& loader = voRacing::HardwareSettingsLoader::it();
    const bool haveLoader = application.getPoolByName("APP_TEMPORARY") != nullptr;
    if (haveLoader) {
        loader.init(application.getPoolByName("APP_TEMPORARY"), personalFolder);
        loader.load(loadUserSettings);
        if (info().generate()) return false;  // no device to describe
        restrictions().restrict(info(), nullptr);
        loader.generateRatings();
        info().restrict(config(), options);
        restrictions().restrict(config(), &info());
        if (safeMode) {
            options.apply(config(), "safe_mode", "on");
            restrictions().restrict(config(), &info());
        } else {
            if (loader.isUsingDefaultConfig()) {
                const char* detail = graphicsDetailFromRatings(
                    infoInt("systemInfo", "rating", 1), infoInt("cpu", "rating", 1), infoInt("graphics_card", "rating", 1));
                options.apply(config(), "graphicsDetail", detail);
                restrictions().restrict(config(), &info());
                info().restrict(config(), options);
                config().selectDefaultResolution(info());
            }
            // The quality settings the porting shell keeps in the registry.
            Set_quality_FromRegistry();
        }
        loader.save();
    }

    // The shell's stored display options override the resolution; the
    // elements are made when the configuration lacks them.
    hw::NodeTrotter current = config().get("graphics_card");
    current.get("resolution");
    DisplayOptions display;
    current.getBool("fullscreen", display.fullscreen);
    current.getInt("width", display.width);
    current.getInt("height", display.height);
    DisplayOptionsLoader load = gDisplayOptionsLoader.load();
    if (load && load(display)) {
        hw::NodeTrotter resolution(childNode(childNode(config().getRoot(), "graphics_card"), "resolution"));
        resolution.setBool("fullscreen", display.fullscreen);
        resolution.setInt("width", display.width);
        resolution.setInt("height", display.height);
    }
    if (haveLoader) loader.save();
    return true;
}

int presentIntervalFromVsync(int vsync) { return vsync >= 1 && vsync <= 3 ? vsync : 5; }

vorn::VoWindowSettings makeWindowSettings(const vorn::VoCommandlineArgs& args, vorn::StereoRenderingParams& stereo) {
    vorn::VoWindowSettings settings;
    settings.m_title = "Strevanta";
    hw::NodeTrotter graphics = config().get("graphics_card");
    bool forceDx10 = false;
    hw::NodeTrotter(graphics).get("directx").getBool("forcedx10", forceDx10);
    settings.setRenderType(forceDx10 || args.contains("-force_dx10") ? 1 : 2);

    int nativeWidth = infoInt("graphics_card", "native_width", 800);
    int nativeHeight = infoInt("graphics_card", "native_height", 600);
    hw::NodeTrotter stereoNode = hw::NodeTrotter(graphics).get("stereo");
    bool stereoEnabled = true;
    stereoNode.getBool("enabled", stereoEnabled);
    float separation = 0.0f, convergence = 0.0f;
    stereoNode.getFloat("separation", separation);
    stereoNode.getFloat("convergence", convergence);
    hw::NodeTrotter resolution = hw::NodeTrotter(graphics).get("resolution");
    bool fullscreen = true;
    int width = 800, height = 600, rate = 0, vsync = 0;
    const char* aspect = nullptr;
    resolution.getBool("fullscreen", fullscreen);
    resolution.getInt("width", width);
    resolution.getInt("height", height);
    resolution.getString("aspect", aspect);
    resolution.getInt("vsync", vsync);
    hw::NodeTrotter(resolution).get("refreshRate").getInt("rate", rate);
    float gamma = settings.m_gamma;
    hw::NodeTrotter(graphics).get("gamma").getFloat("level", gamma);

    // Negative sizes in a hand-edited file count as none.
    const auto size = [](int value) { return value > 0 ? static_cast<std::uint32_t>(value) : 0u; };
    vorn::voSetDesktopResolution(size(nativeWidth), size(nativeHeight));
    vorn::voSetWindowResolution(size(width), size(height), fullscreen);
    const float pixelAspect = vorn::voCalculatePixelAspectRatio(aspect, size(width), size(height));

    stereo.separation = separation;
    stereo.convergence = convergence;
    settings.m_fullscreen = fullscreen;
    settings.m_backgroundColour = 0x141214;
    settings.m_refreshRate = size(rate);
    settings.m_stereoEnabled = stereoEnabled;
    settings.m_stereoSeparation = &stereo.separation;
    settings.m_stereoConvergence = &stereo.convergence;
    settings.m_width = size(width);
    settings.m_height = size(height);
    settings.m_pixelAspectRatio = pixelAspect;
    settings.m_presentInterval = static_cast<std::uint32_t>(presentIntervalFromVsync(vsync));
    settings.m_gamma = gamma;
    return settings;
}

const char* workerMapFileName() {
    const char* file = nullptr;
    hw::NodeTrotter strategy = config().get("cpu");
    strategy.get("threadStrategy");
    if (!strategy.getString("workerMapFile", file) || !file) file = "system/workerMap.xml";
    return file;
}

vorn::VoWorkerMap* readWorkerMap(vorn::VoMemoryMapDirectory& application, vorn::VoStorageManager& storage,
                                 const char* fileName) {
    vorn::VoIAllocPool* temporary = application.getPoolByName("APP_TEMPORARY");
    vorn::VoIAllocPool* workers = application.getPoolByName("WORKERS");
    if (!temporary || !workers || !fileName) return nullptr;
    vorn::VoBuffer buffer;
    // One spare byte behind the data for the terminator.
    vorn::VoStorageOpRef op = storage.allocRead(fileName, *temporary, buffer, 0, 0, vorn::VoFilePriority::low, 1, 16,
                                                0xFFFFFFFFu);
    if (!op) return nullptr;
    const bool ended = op->wait(vorn::VO_INFINITE) != vorn::VO_ETIMEDOUT;
    vorn::VoWorkerMap* map = nullptr;
    const std::uint64_t size = op->m_byteCount;
    if (ended && op->m_result == vorn::VO_EOK && buffer.data && buffer.size >= size + 1) {
        buffer.data[size] = 0;
        map = vorn::VoWorkerMap::createFromDocument(buffer.data, size, *temporary, *workers, nullptr);
    }
    if (ended && buffer.data) temporary->deallocate(buffer.data);
    return map;
}

std::uint32_t loadBaseLanguageData(const game::GameLocaleSystem& locale, vorn::VoDataSetManager* dataSets,
                                   vorn::VoIAllocPool& temporary, const game::LanguageDataManager* languages) {
    const game::LanguageInfo* record = locale.getInfo();
    if (!record || !record->code || !record->code[0]) return 0;
    if (!dataSets) return vorn::VO_EDOOFUS;
    vorn::VoDataSetTokenMap tokens(temporary, 8, 65535, 4.0f, true);
    if (vorn::VOerrno inserted = tokens.insert({vorn::VoStringStatic<32u>("language"), vorn::VoStringStatic<32u>(record->code)}))
        return inserted;
    const std::uint64_t filesBefore = languages ? languages->getFiles().size() : 0;
    const std::uint32_t number =
        dataSets->load("language/language_base_data.xml", vorn::VoFilePriority::low, &tokens, nullptr, true);
    // No data set could be started: waiting on 0 would report success.
    if (number == 0) return vorn::VO_ENOMEM;
    const vorn::VOerrno result = dataSets->wait(number, vorn::VO_INFINITE);
    if (result != vorn::VO_EOK) return result;
    dataSets->update();
    // The wait tells only that the set has ended: a definition that did not
    // read, or a file that is not there, shows as no new language file.
    if (languages && languages->getFiles().size() == filesBefore) return vorn::VO_ENOENT;
    return vorn::VO_EOK;
}

const char* languageText(const game::LanguageDataManager* language, const char* key) {
    const char* text = language ? language->find(key) : nullptr;
    return text ? text : key;
}

void setErrorBoxTexts(const game::LanguageDataManager* language, const char* titleKey, const char* messageKey) {
    const struct {
        char16_t* buffer;
        const char* key;
    } texts[] = {{g_OnAppExitErrorStringTitle, titleKey}, {g_OnAppExitErrorStringMessage, messageKey}};
    for (const auto& t : texts) {
        // A text that is not UTF-8 leaves the buffer alone: show the key.
        if (vorn::voUTF16FromUTF8(t.buffer, 1024, languageText(language, t.key)) == vorn::VO_EINVAL)
            vorn::voUTF16FromUTF8(t.buffer, 1024, t.key);
    }
}

void loadLanguageDataOrExit(const game::GameLocaleSystem& locale, vorn::VoDataSetManager* dataSets,
                            vorn::VoIAllocPool& temporary, const game::LanguageDataManager* languages) {
    const std::uint32_t result = loadBaseLanguageData(locale, dataSets, temporary, languages);
    if (result == 0) return;
    appLog("ASSERT: Failed to load the base language data, error was %d\n", static_cast<int>(result));
    appFail();
}

void giveStorageWorkers(game::StorageSystem& storage, vorn::VoWorkerMap& workers) {
    vorn::VoWorkerSet* set = workers.getWorkerSet("storage");
    if (storage.m_contentManager) storage.m_contentManager->setWorkerSet(set);
    if (storage.m_patchManager) storage.m_patchManager->setWorkerSet(set);
}

bool startMotionSeat() {
    hw::NodeTrotter motion = config().get("motion");
    bool enabled = false;
    motion.getBool("enabled", enabled);
    if (!enabled) return false;
    const char* ip = "127.0.0.1";
    motion.getString("ip", ip);
    // Any other address is the telemetry exporter's, not a seat to start here.
    if (!equalsNoCase(ip, "dbox")) return false;
    vorn::vehiclePhysics::motionPlatform::dbox_initialise(game::TitleID::getInstance()->getDboxApplicationId());
    return true;
}

bool checkHardware(const game::LanguageDataManager* language) {
    const bool sse3 = Application::checkIfSSE3IsSupported();
    if (!sse3) setErrorBoxTexts(language, "lng_pc_hardware_error_title", "lng_pc_error_sse3_incompatibility");
    const bool cpu = Application::checkIfCPUIsSupported();
    // Filled last, so these texts win when both checks fail.
    if (!cpu) setErrorBoxTexts(language, "lng_pc_hardware_error_title", "lng_pc_hardware_error_message");
    return sse3 && cpu;
}

}  // namespace startup

void exitCallback() { MessageBoxW(nullptr, g_OnAppExitErrorStringMessage, g_OnAppExitErrorStringTitle, 16); }

void Application::setDefaultHeapFlags() { vorn::VoAllocInitialiser::s_defaultFlags = 0; }

void Application::processCommandLineArgs(unsigned long long& lobby) {
    startup::processCommandLine(m_commandLine, m_safeMode, lobby);
}

void Application::configureGlobalLogs() {
    if (const char* name = startup::findLogForMeUsername(m_commandLine)) vorn::g_logForMeUsername = name;
}

vorn::VOerrno Application::createStoragePools() {
    appLog("Setting up the storage pools...\n");
    vorn::VoMemoryMapDirectory* directory =
        startup::newMemoryDirectory(*vorn::VoMemorySystem::getSingleton(), m_virtualMemoryManager, m_virtualAllocator,
                                    m_allocTracker, m_memDirectoryXMLName[kStorage]);
    m_memoryDirectories[kStorage] = directory;
    if (!directory) return vorn::VO_ENOMEM;
    return startup::parseStorageMemoryMap(*directory, game::g_storageMemoryMap, sizeof game::g_storageMemoryMap - 1);
}

bool Application::initialiseMemPoolsFromXML() {
    vorn::VoStorageManager* storage = vorn::VoGlobalStorageManager::it();
    for (int i = kApplication; i <= kRender; ++i) {
        vorn::VoMemoryMapDirectory* directory =
            startup::newMemoryDirectory(*vorn::VoMemorySystem::getSingleton(), m_virtualMemoryManager,
                                        m_virtualAllocator, m_allocTracker, m_memDirectoryXMLName[i]);
        if (!directory) return false;
        m_memoryDirectories[i] = directory;
        if (!storage || directory->readXML(m_memDirectoryXMLName[i], *storage) != vorn::VO_EOK) return false;
    }
    // A map that reads but lacks a pool the start-up builds on is as broken
    // as one that does not read.
    if (const char* missing = startup::missingApplicationPool(*m_memoryDirectories[kApplication])) {
        appLog("Memory map \"%s\" has no pool \"%s\"\n", m_memDirectoryXMLName[kApplication], missing);
        return false;
    }
    return true;
}

bool Application::initialiseHardwareSettings(const char* personalFolder, bool loadUserSettings) {
    vorn::VoMemoryMapDirectory* application = m_memoryDirectories[kApplication];
    if (!application) return true;
    return startup::initialiseHardwareSettings(*application, personalFolder, loadUserSettings, m_safeMode);
}

vorn::VOerrno Application::prepareWindow() {
    // The window plugin opens the engine window from its copy.
    voRacing::WindowPlugin::getInstance().setWindowSettings(startup::makeWindowSettings(m_commandLine, m_stereoParams));
    return vorn::VO_EOK;
}

bool Application::initialiseWorkersFromXML() {
    vorn::VoMemoryMapDirectory* application = m_memoryDirectories[kApplication];
    vorn::VoStorageManager* storage = vorn::VoGlobalStorageManager::it();
    m_workerMap = nullptr;
    if (!application || !storage) return false;
    m_workerMap = startup::readWorkerMap(*application, *storage, startup::workerMapFileName());
    return m_workerMap != nullptr;
}

void Application::loadLanguageData() {
    vorn::VoMemoryMapDirectory* application = m_memoryDirectories[kApplication];
    vorn::VoIAllocPool* temporary = application ? application->getPoolByName("APP_TEMPORARY") : nullptr;
    startup::loadLanguageDataOrExit(m_localeSystem, vorn::VoGlobalDataSetManager::it(),
                                    temporary ? *temporary : *vorn::VoMemorySystem::getSingleton(),
                                    m_languageDataManager);
}

bool Application::checkIfSSE3IsSupported() {
    bool supported = true;
    return vorn::VoSingleton<hw::Info>::it().get("cpu").getBool("sse3Supported", supported) ? supported : true;
}

bool Application::checkIfCPUIsSupported() {
    hw::NodeTrotter cpu = vorn::VoSingleton<hw::Info>::it().get("cpu");
    int cores = 0;
    bool hyperThreading = false;
    cpu.getInt("cores", cores);
    cpu.getBool("hyperThreading", hyperThreading);
    return cores > 1 || hyperThreading;
}

bool Application::isHardwareSupported() { return startup::checkHardware(m_languageDataManager); }

}  // namespace TZK4
