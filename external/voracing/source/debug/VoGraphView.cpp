#include "debug/VoGraphView.h"

#include <cstring>

#include "core/kernel/VoSingleton.h"
#include "core/kernel/VoString.h"
#include "graphics/VoDebugFontQueue.h"

namespace vorn {

VoGraphView::VoGraphView(VoIAllocPool& pool, VoPolyList2d* polyList)
    : m_pool(pool), m_polyList(polyList),
      m_ring(static_cast<float*>(pool.allocate(kRingCapacity * sizeof(float), alignof(float)))) {
    if (m_ring) std::memset(m_ring, 0, kRingCapacity * sizeof(float));
}

VoGraphView::~VoGraphView() {
    if (m_ring) m_pool.deallocate(m_ring);
}

void VoGraphView::setTitle(const char* title) { voStrCopy(m_title, title ? title : "", sizeof m_title); }

void VoGraphView::addValue(float value) {
    if (m_ring) m_ring[m_writeIndex] = value;
    if (++m_writeIndex == kRingCapacity) m_writeIndex = 0;
    if (m_count == 0) {
        m_minimum = m_maximum = value;
    } else {
        if (value > m_maximum) m_maximum = value;
        if (value < m_minimum) m_minimum = value;
    }
    m_current = value;
    m_sum += value;
    ++m_count;
    m_average = m_sum / static_cast<float>(m_count);
}

void VoGraphView::reset() {
    m_maximum = m_minimum = m_average = m_sum = m_current = 0.0f;
    m_count = 0;
}

void VoGraphView::display() {
    VoSingleton<VoDebugFontQueue>::it();
    voStrSprintf(m_labels[0], kLabelCapacity, "Max: %.2f", m_maximum);
    voStrSprintf(m_labels[1], kLabelCapacity, "Min: %.2f", m_minimum);
    voStrSprintf(m_labels[2], kLabelCapacity, "Avg: %.2f", m_average);
    voStrSprintf(m_labels[3], kLabelCapacity, "%.2f: Current", m_current);
}

}  // namespace vorn
