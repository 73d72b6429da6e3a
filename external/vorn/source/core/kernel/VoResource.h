#pragma once
// Registries of services by type. A resource kind has a static list of
// bindings, each a (service type, tag) pair with a slot index that is the
// same in every instance of the kind; an instance holds one pointer per
// binding. Bindings are registered by static initialisers, before any
// instance exists.

#include <cstdint>
#include <cstring>

#include "core/memory/VoMemorySystem.h"

namespace vorn {

// The tag of a type published once per instance.
struct vo_resource_default {};

template <class Kind>
class VoResource {
public:
    static std::int32_t s_numBindings;
    // Binding names in registration order, for diagnostics; an entry whose
    // copy could not be allocated is lost, its index is not.
    static const char** s_bindingNames;

    // The next slot index, recording the name.
    static std::int32_t registerBinding(const char* name) {
        VoIAllocPool* allocator = VoMemorySystem::getSingleton();
        void* memory = allocator ? allocator->allocate(sizeof(const char*) * (s_numBindings + 1), 1) : nullptr;
        if (memory) {
            auto** names = static_cast<const char**>(memory);
            if (s_bindingNames) {
                std::memcpy(names, s_bindingNames, sizeof(const char*) * s_numBindings);
                allocator->deallocate(s_bindingNames);
            }
            s_bindingNames = names;
            s_bindingNames[s_numBindings] = name;
        }
        return s_numBindings++;
    }
};

template <class Kind>
std::int32_t VoResource<Kind>::s_numBindings = 0;
template <class Kind>
const char** VoResource<Kind>::s_bindingNames = nullptr;

// The slot of T under Tag in every instance of Kind. Each binding is
// defined once, with VO_RESOURCE_BINDING, in the library that registers it.
template <class Kind, class T, class Tag = vo_resource_default>
class VoResourceBinding {
public:
    static std::int32_t s_index;
};

}  // namespace vorn

// Declares that the binding (Kind, T, Tag) is defined in some library; put
// beside the type, so every user of the slot sees it.
#define VO_RESOURCE_BINDING_DECLARE(Kind, T, Tag) \
    template <>                                   \
    std::int32_t vorn::VoResourceBinding<Kind, T, Tag>::s_index

// Defines the binding (Kind, T, Tag) and registers it under its name:
// the qualified type, " ... ", and the qualified tag in parentheses.
#define VO_RESOURCE_BINDING(Kind, T, Tag, name) \
    template <>                                 \
    std::int32_t vorn::VoResourceBinding<Kind, T, Tag>::s_index = vorn::VoResource<Kind>::registerBinding(name)
