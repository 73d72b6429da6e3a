#pragma once
// The cloud container's collision resolver: the simple resolver's decisions,
// and every file it deletes is written to the log, so that a lost save can
// be traced.

#include "Carbon/Files/CFileCollisionResolver.h"

class CNoisyCollisionResolver : public CSimpleFileCollisionResolver {
public:
    CNoisyCollisionResolver() = default;
    int OnFileDeleted(CFile& source, CFile& destination) override;
};
