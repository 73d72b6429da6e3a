#include "Support/CNoisyCollisionResolver.h"

#include "Carbon/Files/CFileUtilities.h"
#include "Debugging/OskelLog.h"

int CNoisyCollisionResolver::OnFileDeleted(CFile& source, CFile& destination) {
    const std::string path = CFileUtilities::PosixPathOf(destination);
    const bool existed = destination.Exists();
    const int status = CSimpleFileCollisionResolver::OnFileDeleted(source, destination);
    if (existed && !destination.Exists())
        COskelLog::GetDebugLog()->Log(0, kLogPriorityInfo, __FILE__, __func__, __LINE__,
                                      "cloud sync: deleted \"%s\"", path.c_str());
    return status;
}
