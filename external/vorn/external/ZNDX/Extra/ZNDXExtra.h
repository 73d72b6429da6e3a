#pragma once
// Helpers that build and draw small scenes in code.

#include "ZNDX/Core/PDataType.h"
#include "ZNDX/Core/PResult.h"

namespace ZNDX {

class PDatabase;
class PNode;
class PCameraNode;
class PRenderInterface;
class PRenderNode;
class PSegmentSet;
class PShaderInstance;
class PRenderFilter;

namespace Extra {

// A segment set named `name` whose vertex block ("<name>_vertices", local
// data) has that many vertices in the given interleaved streams; both are
// entered into the database. Null, with the result, on failure.
PSegmentSet* createSegmentSet(PDatabase& database, const char* name, unsigned vertexCount, unsigned streamCount,
                              const PRenderStreamDefinition* streams, PResult* result = nullptr);

// A camera child of `node` with near plane, far plane and zoom as given.
PCameraNode* simpleAddCamera(PNode& node, float nearPlane, float farPlane, float zoom);

PResult instanceSegments(PRenderNode& renderNode, PSegmentSet& segmentSet, PShaderInstance& shaderInstance);

// Draws every instance of the visible render nodes under the database's
// scene roots at that size. `viewport` -1 draws the whole target; the
// filter, when given, is not consulted here. 19 for no database, 9 when it
// is not loaded.
PResult renderDatabase(unsigned database, PRenderInterface& renderInterface, unsigned width, unsigned height,
                       int viewport, const PRenderFilter* filter);

}  // namespace Extra
}  // namespace ZNDX
