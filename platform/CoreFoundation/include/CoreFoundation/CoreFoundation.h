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
#if __has_include("CoreFoundation/CFLocale.h")
#include "CoreFoundation/CFLocale.h"
#endif
#if __has_include("CoreFoundation/CFDate.h")
#include "CoreFoundation/CFDate.h"
#endif
#if __has_include("CoreFoundation/CFTimeZone.h")
#include "CoreFoundation/CFTimeZone.h"
#endif
#if __has_include("CoreFoundation/CFCalendar.h")
#include "CoreFoundation/CFCalendar.h"
#endif
#if __has_include("CoreFoundation/CFDateFormatter.h")
#include "CoreFoundation/CFDateFormatter.h"
#endif
