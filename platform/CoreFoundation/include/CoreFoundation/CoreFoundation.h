#pragma once
// Umbrella header of our CoreFoundation stand-in.
#include "CoreFoundation/CFBase.h"
#include "CoreFoundation/CFString.h"
#include "CoreFoundation/CFData.h"
#include "CoreFoundation/CFNumber.h"
#include "CoreFoundation/CFArray.h"
#include "CoreFoundation/CFDictionary.h"
#include "CoreFoundation/CFPropertyList.h"
#include "CoreFoundation/CFURL.h"
#include "CoreFoundation/CFLocale.h"
#include "CoreFoundation/CFDate.h"
#include "CoreFoundation/CFTimeZone.h"
#include "CoreFoundation/CFDateFormatter.h"
