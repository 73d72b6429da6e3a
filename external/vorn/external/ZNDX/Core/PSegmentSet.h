#pragma once
// Geometry that render nodes instance: a vertex data block drawn as quads.

#include "ZNDX/Core/PObject.h"

namespace ZNDX {

class PDataBlock;

class PSegmentSet : public PObject {
public:
    static PElement s_element;
    static unsigned s_segmentCountAttributeIndex;
    PSegmentSet(PDatabase& database, const char* name) : PObject(database, name) {}
    const PElement& getType() const override { return s_element; }

    PDataBlock* getVertices() const { return m_vertices; }
    void setVertices(PDataBlock* vertices) { m_vertices = vertices; }

private:
    PDataBlock* m_vertices = nullptr;
};

}  // namespace ZNDX
