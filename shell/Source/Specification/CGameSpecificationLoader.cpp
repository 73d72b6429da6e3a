#include "Specification/CGameSpecificationLoader.h"

namespace Specification {

CGameSpecificationLoader* CGameSpecificationLoader::GetInstance() {
    static CGameSpecificationLoader loader;
    return &loader;
}

CString CGameSpecificationLoader::GetSpecificationFileName() {
    return CString::CreateFromStringLiteral("specifications.xml");
}

NBroadcaster* CSpecificationMsgBroadcaster::GetMsgBroadcaster() {
    static NBroadcaster broadcaster;
    return &broadcaster;
}

}  // namespace Specification
