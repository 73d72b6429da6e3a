#pragma once
#include "core/kernel/VoSingleton.h"
#include "render/VoPlugin.h"

namespace game {
class GameLocaleSystem;
class LanguageDataManager;
namespace FE {
class Render;
}
}  // namespace game

namespace voRacing {
class Input2;
}

namespace TZK4 {

// The front end's render plugin: keeps the frame time; no front-end
// renderer exists yet.
class FERenderPlugin : public vorn::Render::VoPlugin {
public:
    FERenderPlugin() : VoPlugin("FERenderPlugin") {}
    static FERenderPlugin& getInstance() { return vorn::VoSingleton<FERenderPlugin>::it(); }

    void setFrameTime(float frameTime) { m_frameTime = frameTime; }
    float getFrameTime() const { return m_frameTime; }
    game::FE::Render* getRender() const { return nullptr; }

    // What the front-end renderer will draw with, handed over by the render task.
    void setLanguageDataManager(const game::LanguageDataManager* languages) { m_languages = languages; }
    const game::LanguageDataManager* getLanguageDataManager() const { return m_languages; }
    void setInput(voRacing::Input2* input) { m_input = input; }
    voRacing::Input2* getInput() const { return m_input; }
    void setLocaleSystem(game::GameLocaleSystem* locale) { m_locale = locale; }
    game::GameLocaleSystem* getLocaleSystem() const { return m_locale; }

private:
    float m_frameTime = 0.0f;
    const game::LanguageDataManager* m_languages = nullptr;
    voRacing::Input2* m_input = nullptr;
    game::GameLocaleSystem* m_locale = nullptr;
};

}  // namespace TZK4
