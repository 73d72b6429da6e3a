#pragma once
// The Windows-shaped interface the engine and game compile against, in place
// of <windows.h>.

#include "Tovrash/WinTypes.h"
#include "Tovrash/WinError.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/AlignedMalloc.h"
#include "Tovrash/CRT.h"
#include "Tovrash/WinNls.h"
#include "Tovrash/CommandLine.h"
#include "Tovrash/WinSysInfo.h"
#include "Tovrash/StaticVariable.h"
#include "Tovrash/ObjBase.h"
#include "Tovrash/IPHlpApi.h"
#include "Tovrash/WideFormat.h"
#include "Tovrash/WinReg.h"
#include "Tovrash/LibLoaderAPI.h"
#include "Tovrash/FileApi.h"
#include "Tovrash/ShellApi.h"
#include "Tovrash/Stdio.h"
#include "Tovrash/WinTime.h"
#include "Tovrash/WinCrypt.h"
#include "Tovrash/WinUser.h"
#include "Tovrash/WinHttp.h"

using namespace Tovrash;
