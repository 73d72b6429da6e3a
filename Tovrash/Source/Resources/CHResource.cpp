#include "Resources/CHResource.h"

namespace Tovrash {

CHResource::CHResource(HMODULE module, const CWinResourceInfo& info, const void* data)
    : CHObject(kHandleResource, NString()), mModule(module), mInfo(info), mHasData(data != nullptr) {
    if (data && info.GetSize() > 0) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        mData.assign(bytes, bytes + info.GetSize());
    }
}

CHResource::~CHResource() = default;

}  // namespace Tovrash
