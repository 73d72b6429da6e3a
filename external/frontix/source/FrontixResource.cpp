#include "FrontixResource.h"

VO_RESOURCE_BINDING(FRONTIX::Resource, vorn::VoPFX_Manager, vorn::vo_resource_default,
                    "vorn::VoPFX_Manager ... (vo_resource_default)");
