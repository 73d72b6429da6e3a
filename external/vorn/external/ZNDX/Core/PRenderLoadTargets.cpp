#include "ZNDX/Core/PRenderInterface.h"
#include "ZNDX/Core/PSchema.h"

namespace ZNDX {

PRenderInterface* PDataBlock::s_targetRenderInterface = nullptr;
PRenderInterface* PRenderIndexSource::s_targetRenderInterface = nullptr;
void* (*PTexture::s_allocCallback)(unsigned, unsigned, unsigned) = nullptr;
void (*PTexture::s_deallocCallback)(void*) = nullptr;
bool PTexture::s_bindTexturesAfterLoad = false;
PDatabase* PTexture::s_overwriteTextureDatabase = nullptr;

}  // namespace ZNDX
