#pragma once
// Samples of one value for an on-screen graph: the last 100 in a ring, and
// the maximum, minimum, average and current value of all of them.

#include <cstdint>

#include "core/memory/VoIAllocPool.h"

namespace vorn {

class VoPolyList2d;

class VoGraphView {
public:
    static constexpr unsigned kRingCapacity = 100;
    static constexpr unsigned kTitleCapacity = 64;
    static constexpr unsigned kLabelCapacity = 256;

    VoGraphView(VoIAllocPool& pool, VoPolyList2d* polyList);
    ~VoGraphView();
    VoGraphView(const VoGraphView&) = delete;
    VoGraphView& operator=(const VoGraphView&) = delete;

    // At most 63 characters are kept.
    void setTitle(const char* title);
    void addValue(float value);
    // The statistics start again; the ring keeps its samples.
    void reset();
    // Formats the four labels; nothing reaches a renderer yet.
    void display();

    const char* getTitle() const { return m_title; }
    VoPolyList2d* getPolyList() const { return m_polyList; }
    // Null when the pool had no room for the ring.
    const float* getRing() const { return m_ring; }
    unsigned getWriteIndex() const { return m_writeIndex; }
    float getMaximum() const { return m_maximum; }
    float getMinimum() const { return m_minimum; }
    float getAverage() const { return m_average; }
    float getSum() const { return m_sum; }
    float getCurrent() const { return m_current; }
    int getCount() const { return m_count; }
    // "Max: ", "Min: ", "Avg: " and ": Current" labels of the last display.
    const char* getLabel(unsigned index) const { return m_labels[index]; }

    float x = 0.1f;
    float y = 0.1f;
    float width = 0.4f;
    float height = 0.4f;
    float textSize = 0.02f;
    std::uint32_t backgroundColour = 0x5C000000;
    std::uint32_t lineColour = 0xFFFFFFFF;
    std::uint32_t textColour = 0xFFFFFFFF;

private:
    char m_title[kTitleCapacity] = "";
    VoIAllocPool& m_pool;
    VoPolyList2d* m_polyList;
    float* m_ring;
    unsigned m_writeIndex = 0;
    float m_maximum = 0.0f;
    float m_minimum = 0.0f;
    float m_average = 0.0f;
    float m_sum = 0.0f;
    float m_current = 0.0f;
    int m_count = 0;
    char m_labels[4][kLabelCapacity] = {};
};

}  // namespace vorn
