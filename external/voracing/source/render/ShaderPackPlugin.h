#pragma once
#include "core/kernel/VoSingleton.h"
#include "render/VoPlugin.h"

namespace vorn {
class VoIAllocPool;
class VoPolyList2d;
}  // namespace vorn

namespace voRacing {

// The render plugin of the shader packs: keeps the pool packs load into and
// the polygon list it draws debug shapes with; no pack is loaded yet.
class ShaderPackPlugin : public vorn::Render::VoPlugin {
public:
    ShaderPackPlugin() : VoPlugin("ShaderPackPlugin") {}
    static ShaderPackPlugin& getInstance() { return vorn::VoSingleton<ShaderPackPlugin>::it(); }

    void setPool(vorn::VoIAllocPool* pool) { m_pool = pool; }
    vorn::VoIAllocPool* getPool() const { return m_pool; }
    void setPolyList(vorn::VoPolyList2d* polyList) { m_polyList = polyList; }
    vorn::VoPolyList2d* getPolyList() const { return m_polyList; }

private:
    vorn::VoIAllocPool* m_pool = nullptr;
    vorn::VoPolyList2d* m_polyList = nullptr;
};

// The render plugin that owns the 2D polygon list; it makes none without a
// render interface to draw it with.
class PolyListPlugin : public vorn::Render::VoPlugin {
public:
    PolyListPlugin() : VoPlugin("PolyListPlugin") {}
    static PolyListPlugin& getInstance() { return vorn::VoSingleton<PolyListPlugin>::it(); }

    vorn::VoPolyList2d* getPolyList() const { return nullptr; }
};

}  // namespace voRacing
