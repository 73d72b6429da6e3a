#pragma once
// Hands the elements of the downloaded server configuration to the settings
// processors registered with it, in registration order.

#include "core/kernel/VoArray.h"
#include "core/kernel/VoErrno.h"
#include "core/memory/VoIAllocPool.h"

namespace vorn {
class VoXmlTreeIterator;
}

namespace game {

class ServerSettings {
public:
    class ISettingsProcessor {
    public:
        virtual ~ISettingsProcessor() = default;
        // The element name this processor handles.
        virtual const char* getNodeName() const = 0;
        // `element` stands on the first child of that name.
        virtual void process(vorn::VoXmlTreeIterator& element) = 0;
    };

    explicit ServerSettings(vorn::VoIAllocPool& pool);
    ~ServerSettings();
    ServerSettings(const ServerSettings&) = delete;
    ServerSettings& operator=(const ServerSettings&) = delete;

    // Not owned; dropped (VO_ENOMEM recorded) when the array cannot grow.
    void registerProcessor(ISettingsProcessor* processor);
    // Gives each processor the first child element of `node` it names.
    void process(vorn::VoXmlTreeIterator& node);

    vorn::VoArray<ISettingsProcessor*> m_processors;
};

}  // namespace game
