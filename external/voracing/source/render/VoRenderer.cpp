#include "render/VoRenderer.h"

#include <cstring>

#include "core/kernel/VoLog.h"
#include "core/kernel/VoSingleton.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/storage/VoStorageManager.h"
#include "core/xml/VoXmlTreeFactory.h"
#include "global/VoGlobalStorageManager.h"
#include "render/VoPluginManager.h"

namespace vorn {
namespace Render {

namespace {

const char kDefault[] = "Default";

bool inList(const std::vector<VoRenderer::VoPluginFunction>& entries, const VoPlugin* plugin) {
    for (const VoRenderer::VoPluginFunction& entry : entries)
        if (entry.plugin == plugin) return true;
    return false;
}

}  // namespace

VoRenderer::VoRenderer(VoMemoryMapDirectory& memoryMap, VoWorkerMap& workerMap, VoDataSetManager* dataSetManager,
                       voRacing::Input2* input, VoPluginManager* pluginManager)
    : m_memoryMap(memoryMap),
      m_workerMap(workerMap),
      m_dataSetManager(dataSetManager),
      m_pluginManager(pluginManager ? *pluginManager : VoSingleton<VoPluginManager>::it()),
      m_input(input) {
    m_pool = m_memoryMap.getPoolByName("RENDER_TASK");
}

VoRenderer::~VoRenderer() {
    for (int i = m_pluginManager.getPluginCount(); i-- > 0;)
        if (VoPlugin* plugin = m_pluginManager.getPlugin(i)) plugin->shutdown();
}

VoIAllocPool* VoRenderer::getPool(const char* name) const { return name ? m_memoryMap.getPoolByName(name) : nullptr; }

void VoRenderer::registerPluginFunction(VoPlugin* plugin, MemberFunction function, const char* name) {
    m_registeredFunctions.push_back({plugin, function, name});
}

void VoRenderer::initialisePlugins() {
    VoStorageManager* storage = VoGlobalStorageManager::it();
    VoIAllocPool* temporary = m_memoryMap.getPoolByName("TEMPORARY");
    if (!temporary) temporary = VoGlobalStorageManager::getPool();
    if (!storage || !temporary) {
        voTrace("[RENDER] %s not read: no storage\n", kPriorityFile);
        return;
    }
    VoBuffer buffer;
    VoStorageOpRef op = storage->allocRead(kPriorityFile, *temporary, buffer, 0, 0, VoFilePriority::low, 1, 16,
                                           0xFFFFFFFFu);
    if (!op) {
        voTrace("[RENDER] %s not read: no storage record\n", kPriorityFile);
        return;
    }
    const bool ended = op->wait(VO_INFINITE) != VO_ETIMEDOUT;
    const std::uint64_t size = op->m_byteCount;
    if (ended && op->m_result == VO_EOK && buffer.data && buffer.size >= size + 1) {
        initialisePluginsFromText(reinterpret_cast<const char*>(buffer.data), static_cast<std::size_t>(size));
    } else {
        voTrace("[RENDER] %s not read (%d): no plugin lists\n", kPriorityFile, static_cast<int>(op->m_result));
    }
    if (ended && buffer.data) temporary->deallocate(buffer.data);
}

void VoRenderer::initialisePluginsFromText(const char* text, std::size_t size) {
    if (!text) return;
    // The parser wants the terminator behind the data.
    std::vector<char> terminated(text, text + size);
    terminated.push_back(0);
    VoXmlTreeFactory factory;
    if (factory.open(VoXmlTreeFactoryPool::getPool(), terminated.data(), terminated.size()) != VO_EOK) {
        voTrace("[RENDER] %s is not xml: no plugin lists\n", kPriorityFile);
        return;
    }
    VoXmlTreeIterator root = factory.getIterator();
    while (root.isValid() && root.getName() && root.getName()[0] == '#') ++root;
    if (!root.isValid() || !root.getName() || std::strcmp(root.getName(), "priority") != 0) {
        voTrace("[RENDER] %s has no <priority> root: no plugin lists\n", kPriorityFile);
        return;
    }
    VoXmlTreeIterator initialise = root.enumChildren(VoXmlTreeNodeType::Element, "initialise");
    if (initialise.isValid()) buildList(&initialise, m_initialiseList);
    for (const VoPluginFunction& entry : m_initialiseList) initialisePlugin(entry.plugin);
    // Plugins register their functions in initialise: the other lists may name them only now.
    static const char* const kLists[] = {"finalise", "update", "unload"};
    std::vector<VoPluginFunction>* const lists[] = {&m_finaliseList, &m_updateList, &m_unloadList};
    for (int i = 0; i < 3; ++i) {
        VoXmlTreeIterator element = root.enumChildren(VoXmlTreeNodeType::Element, kLists[i]);
        if (element.isValid()) buildList(&element, *lists[i]);
    }
}

void VoRenderer::buildList(const void* listElement, std::vector<VoPluginFunction>& list) {
    const VoXmlTreeIterator& element = *static_cast<const VoXmlTreeIterator*>(listElement);
    std::vector<VoPluginFunction> entries;
    for (VoXmlTreeIterator child = element.enumChildren(VoXmlTreeNodeType::Element, "plugin"); child.isValid();
         ++child) {
        const char* name = child.getAttribute("name");
        if (!name) {
            voTrace("[RENDER] %s: a <plugin> without a name is skipped\n", kPriorityFile);
            continue;
        }
        VoPluginFunction entry;
        if (std::strcmp(name, kDefault) != 0) entry.plugin = m_pluginManager.findPlugin(name);
        if (const char* func = child.getAttribute("func")) {
            for (const VoPluginFunction& registered : m_registeredFunctions) {
                if (registered.plugin == entry.plugin && registered.name && std::strcmp(registered.name, func) == 0) {
                    entry.function = registered.function;
                    entry.name = registered.name;
                    break;
                }
            }
        }
        entries.push_back(entry);
    }
    for (const VoPluginFunction& entry : entries) {
        if (entry.plugin) {
            list.push_back(entry);
            continue;
        }
        // A placeholder: every plugin this list does not name, in registration order.
        for (int i = 0; i < m_pluginManager.getPluginCount(); ++i) {
            VoPlugin* plugin = m_pluginManager.getPlugin(i);
            if (plugin && !inList(entries, plugin)) list.push_back({plugin, nullptr, nullptr});
        }
    }
}

bool VoRenderer::initialisePlugin(VoPlugin* plugin) {
    if (!plugin) return false;
    plugin->setWorkerMap(&m_workerMap);
    return m_pluginManager.initialisePlugin(plugin, m_dataSetManager);
}

void VoRenderer::dataFinalisePlugins() {
    for (const VoPluginFunction& entry : m_finaliseList) {
        if (entry.function) (entry.plugin->*entry.function)();
        else m_pluginManager.dataFinalisePlugin(entry.plugin);
    }
}

void VoRenderer::renderFinalisePlugins() {
    for (const VoPluginFunction& entry : m_finaliseList) {
        if (entry.function) (entry.plugin->*entry.function)();
        else m_pluginManager.renderFinalisePlugin(entry.plugin);
    }
}

void VoRenderer::unloadPlugins() {
    for (const VoPluginFunction& entry : m_unloadList) {
        if (entry.function) (entry.plugin->*entry.function)();
        else m_pluginManager.unloadPlugin(entry.plugin);
    }
}

void VoRenderer::update(const double& elapsed) {
    const float step = static_cast<float>(elapsed);
    for (const VoPluginFunction& entry : m_updateList) {
        if (entry.function) {
            (entry.plugin->*entry.function)();
        } else if (entry.plugin->getState() == VoPlugin::stateRenderFinalised || entry.plugin->getAlwaysUpdate()) {
            entry.plugin->update(step);
        }
    }
}

}  // namespace Render
}  // namespace vorn
