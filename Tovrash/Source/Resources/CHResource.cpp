#include "Resources/CHResource.h"

namespace Tovrash {

CHResource::CHResource(HMODULE module, const CWinResourceInfo& info, const void* data)
    : CHObject(kHandleResource, NString()), mModule(module), mInfo(info), mData(data) {}

CHResource::~CHResource() = default;

}  // namespace Tovrash
