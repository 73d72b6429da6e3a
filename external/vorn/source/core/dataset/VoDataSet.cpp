#include "core/dataset/VoDataSet.h"

#include "core/dataset/VoDataSetElementDataSet.h"
#include "core/dataset/VoDataSetMonitor.h"
#include "core/dataset/VoDataSetTracker.h"
#include "core/dataset/VoIDataSetElement.h"
#include "core/parallel/VoIWaitable.h"
#include "core/xml/VoXmlReader.h"

namespace vorn {

VoDataSet::VoDataSet(const VoDataSetResources& resources, std::uint32_t depth)
    : m_resources(resources), m_setHandle(resources.tracker->getInvalidSetHandle()), m_depth(depth) {}

VoDataSet::~VoDataSet() {
    m_resources.tracker->unregisterSet(m_setHandle);
    // Children the monitor never had are still ours.
    if (!m_registered)
        for (std::uint32_t i = 0; i < m_count; ++i)
            VoDataSetElementFactory::destroy(m_children[i], *m_resources.workingPool);
}

VOerrno VoDataSet::initialise(VoXmlReader& reader, const VoDataSetTokenMap* tokens,
                              const VoDataSetParameterMap* parameters, VoFilePriority::Priority priority,
                              const char* name, std::int32_t order) {
    m_setHandle = m_resources.tracker->registerSet(name ? name : "");
    VOerrno result = VO_EOK;
    for (;;) {
        VoXmlNode node;
        result = reader.nodeBegin(node);
        if (result != VO_EOK) break;
        if (m_count >= kChildLimit) {
            result = VO_ERANGE;
            break;
        }
        if (node.type == VoXmlNodeType::Element) {
            VoIDataSetElement* element = nullptr;
            if (VoDataSetElementFactory::create(element, node.text, reader, tokens, parameters, m_resources, priority,
                                                m_setHandle, order, m_depth) == VO_EOK) {
                VoCriticalSectionLock hold(m_lock);
                m_children[m_count++] = element;
            }
        }
        result = reader.nodeEnd();
        if (result != VO_EOK) break;
    }
    if (result == VO_ENOMSG) return VO_EOK;
    return m_resources.tracker->setError(m_setHandle, voErrnoSilent(result));
}

VOerrno VoDataSet::registerElements(std::int32_t order) {
    VoCriticalSectionLock hold(m_lock);
    m_registered = true;
    for (std::uint32_t i = 0; i < m_count; ++i) {
        VoIDataSetElement* child = m_children[i];
        child->setOrder(order);
        if (child->isDataSet()) static_cast<VoDataSetElementDataSet*>(child)->onRegistered(order);
        if (m_resources.monitor) m_resources.monitor->registerElement(child);
    }
    return VO_EOK;
}

VOerrno VoDataSet::deregisterElements() {
    VoErrnoCatch caught;
    VoCriticalSectionLock hold(m_lock);
    for (std::uint32_t i = 0; i < m_count; ++i) {
        if (m_registered && m_resources.monitor)
            m_resources.monitor->deregisterElement(m_children[i], *m_resources.workingPool);
        else
            VoDataSetElementFactory::destroy(m_children[i], *m_resources.workingPool);
    }
    m_count = 0;
    return caught.m_errno;
}

bool VoDataSet::anyLoadingLeftToDo() const {
    VoCriticalSectionLock hold(m_lock);
    for (std::uint32_t i = 0; i < m_count; ++i) {
        const VoIDataSetElement* child = m_children[i];
        const std::int32_t state = child->getState();
        if (state == VoIDataSetElement::Idle || state == VoIDataSetElement::Loading) return true;
        if (state == VoIDataSetElement::Processing && child->isDataSet()) {
            const VoDataSet* nested = static_cast<const VoDataSetElementDataSet*>(child)->getDataSet();
            if (nested && nested->anyLoadingLeftToDo()) return true;
        }
    }
    return false;
}

VOerrno VoDataSet::wait(std::uint32_t milliseconds) const {
    const VoIWaitable* children[kChildLimit];
    std::uint32_t count = 0;
    {
        VoCriticalSectionLock hold(m_lock);
        count = m_count;
        for (std::uint32_t i = 0; i < count; ++i) children[i] = m_children[i];
    }
    if (count == 0) return VO_EOK;
    return voWaitForMultiple(children, count, milliseconds, true, nullptr);
}

std::uint32_t VoDataSet::getChildCount() const {
    VoCriticalSectionLock hold(m_lock);
    return m_count;
}

VoIDataSetElement* VoDataSet::getChild(std::uint32_t index) const {
    VoCriticalSectionLock hold(m_lock);
    return index < m_count ? m_children[index] : nullptr;
}

}  // namespace vorn
