#pragma once
// The game's lighting plugin. Lighting documents are not read yet: the
// current settings keep their construction values.

#include "core/kernel/VoSingleton.h"
#include "render/VoPlugin.h"
#include "vectormath/vectormath_aos.h"

namespace TZK4 {

class UpdateTask;

class TZK4Lighting : public vorn::Render::VoPlugin {
public:
    struct Settings {
        // Where the sun's light travels.
        Vectormath::Aos::Vector4 m_direction{0.0f};
    };

    TZK4Lighting() : VoPlugin("TZK4Lighting") {}
    static TZK4Lighting& getInstance() { return vorn::VoSingleton<TZK4Lighting>::it(); }

    Settings& getCurrentSettings() { return m_trackSettings; }
    // The race update task, kept for the plugin's own queries.
    void setUpdateTask(UpdateTask* updateTask) { m_updateTask = updateTask; }
    UpdateTask* getUpdateTask() const { return m_updateTask; }

private:
    Settings m_trackSettings;
    UpdateTask* m_updateTask = nullptr;
};

}  // namespace TZK4
