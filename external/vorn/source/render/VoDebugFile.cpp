#include "render/VoDebugFile.h"

namespace vorn {

const char* VoDebugFile::ms_pathPrefix = "";

}  // namespace vorn
