// The window-message numbers and record layouts against the mingw-w64
// Windows headers: a C file is compiled to assembly (nothing is run) and the
// values are read from it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport/Tools.h"
#include "Tovrash/WinError.h"
#include "Tovrash/WinUser.h"

using namespace Tovrash;

namespace {

struct Entry {
    std::string c;  // a C expression over <windows.h>
    long long ours;
};

#define VALUE(name) Entry{#name, static_cast<long long>(name)}
#define HANDLE_VALUE(name) Entry{"(long long)(" #name ")", static_cast<long long>(reinterpret_cast<std::intptr_t>(name))}
#define SIZE(type, ours) Entry{"sizeof(" #type ")", static_cast<long long>(sizeof(ours))}
#define OFFSET(type, field, ours) Entry{"offsetof(" #type ", " #field ")", static_cast<long long>(offsetof(ours, field))}

const std::vector<Entry>& Entries() {
    static const std::vector<Entry> entries = {
        VALUE(WM_NULL), VALUE(WM_CREATE), VALUE(WM_DESTROY), VALUE(WM_MOVE), VALUE(WM_SIZE), VALUE(WM_ACTIVATE),
        VALUE(WM_SETFOCUS), VALUE(WM_KILLFOCUS), VALUE(WM_SETREDRAW), VALUE(WM_SETTEXT), VALUE(WM_GETTEXT),
        VALUE(WM_GETTEXTLENGTH), VALUE(WM_PAINT), VALUE(WM_CLOSE), VALUE(WM_QUIT), VALUE(WM_ERASEBKGND),
        VALUE(WM_SHOWWINDOW), VALUE(WM_CANCELMODE), VALUE(WM_MOUSEACTIVATE), VALUE(WM_GETMINMAXINFO),
        VALUE(WM_SETFONT), VALUE(WM_GETFONT), VALUE(WM_WINDOWPOSCHANGING), VALUE(WM_WINDOWPOSCHANGED),
        VALUE(WM_CONTEXTMENU), VALUE(WM_NCCREATE), VALUE(WM_NCDESTROY), VALUE(WM_NCCALCSIZE), VALUE(WM_NCHITTEST),
        VALUE(WM_NCPAINT), VALUE(WM_NCLBUTTONDOWN), VALUE(WM_INPUT), VALUE(WM_KEYDOWN), VALUE(WM_KEYUP),
        VALUE(WM_CHAR), VALUE(WM_SYSKEYDOWN), VALUE(WM_SYSKEYUP), VALUE(WM_SYSCOMMAND), VALUE(WM_TIMER),
        VALUE(WM_CTLCOLORMSGBOX), VALUE(WM_CTLCOLORSTATIC), VALUE(STM_SETIMAGE), VALUE(WM_MOUSEMOVE),
        VALUE(WM_LBUTTONDOWN), VALUE(WM_RBUTTONUP), VALUE(WM_XBUTTONDBLCLK), VALUE(WM_CAPTURECHANGED),
        VALUE(WM_USER), VALUE(SC_CLOSE), VALUE(PM_NOREMOVE), VALUE(PM_REMOVE),
        VALUE(SWP_NOSIZE), VALUE(SWP_NOMOVE), VALUE(SWP_NOZORDER), VALUE(SWP_NOREDRAW), VALUE(SWP_NOACTIVATE),
        VALUE(SWP_FRAMECHANGED), VALUE(SWP_SHOWWINDOW), VALUE(SWP_HIDEWINDOW), VALUE(SWP_NOSENDCHANGING),
        VALUE(SW_HIDE), VALUE(SW_SHOWNORMAL), VALUE(SW_SHOWMINIMIZED), VALUE(SW_MAXIMIZE), VALUE(SW_SHOWNOACTIVATE),
        VALUE(SW_SHOW), VALUE(SW_MINIMIZE), VALUE(SW_SHOWMINNOACTIVE), VALUE(SW_SHOWNA), VALUE(SW_RESTORE),
        VALUE(SW_SHOWDEFAULT), VALUE(SW_FORCEMINIMIZE),
        VALUE(GWLP_WNDPROC), VALUE(GWLP_HINSTANCE), VALUE(GWLP_HWNDPARENT), VALUE(GWLP_ID), VALUE(GWL_STYLE),
        VALUE(GWL_EXSTYLE), VALUE(GWLP_USERDATA),
        VALUE(CS_VREDRAW), VALUE(CS_HREDRAW), VALUE(CS_DBLCLKS), VALUE(CS_OWNDC),
        VALUE(WS_OVERLAPPED), VALUE(WS_POPUP), VALUE(WS_CHILD), VALUE(WS_MINIMIZE), VALUE(WS_VISIBLE),
        VALUE(WS_CLIPSIBLINGS), VALUE(WS_CLIPCHILDREN), VALUE(WS_CAPTION), VALUE(WS_BORDER), VALUE(WS_SYSMENU),
        VALUE(WS_THICKFRAME), VALUE(WS_MINIMIZEBOX), VALUE(WS_MAXIMIZEBOX), VALUE(WS_OVERLAPPEDWINDOW),
        VALUE(WS_EX_TOPMOST), VALUE(WS_EX_APPWINDOW),
        VALUE(SM_CXSCREEN), VALUE(SM_CYSCREEN), VALUE(SM_CXFULLSCREEN), VALUE(SM_CYFULLSCREEN),
        VALUE(SM_MOUSEPRESENT), VALUE(SM_CMOUSEBUTTONS), VALUE(SM_CXMAXIMIZED), VALUE(SM_CYMAXIMIZED),
        VALUE(SM_MOUSEWHEELPRESENT), VALUE(SM_XVIRTUALSCREEN), VALUE(SM_YVIRTUALSCREEN), VALUE(SM_CXVIRTUALSCREEN),
        VALUE(SM_CYVIRTUALSCREEN), VALUE(SM_CMONITORS),
        VALUE(CW_USEDEFAULT), VALUE(ERROR_INVALID_WINDOW_HANDLE), VALUE(ERROR_CLASS_HAS_WINDOWS),
        HANDLE_VALUE(HWND_TOP), HANDLE_VALUE(HWND_BOTTOM), HANDLE_VALUE(HWND_TOPMOST), HANDLE_VALUE(HWND_NOTOPMOST),
        HANDLE_VALUE(HWND_BROADCAST),
        OFFSET(MSG, hwnd, tagMSG), OFFSET(MSG, message, tagMSG), OFFSET(MSG, wParam, tagMSG),
        OFFSET(MSG, lParam, tagMSG), OFFSET(MSG, time, tagMSG), OFFSET(MSG, pt, tagMSG),
        SIZE(CREATESTRUCTW, CREATESTRUCTW), OFFSET(CREATESTRUCTW, hInstance, CREATESTRUCTW),
        OFFSET(CREATESTRUCTW, hwndParent, CREATESTRUCTW), OFFSET(CREATESTRUCTW, cy, CREATESTRUCTW),
        OFFSET(CREATESTRUCTW, x, CREATESTRUCTW), OFFSET(CREATESTRUCTW, style, CREATESTRUCTW),
        OFFSET(CREATESTRUCTW, lpszName, CREATESTRUCTW), OFFSET(CREATESTRUCTW, lpszClass, CREATESTRUCTW),
        OFFSET(CREATESTRUCTW, dwExStyle, CREATESTRUCTW),
        SIZE(WINDOWPOS, WINDOWPOS), OFFSET(WINDOWPOS, hwndInsertAfter, WINDOWPOS), OFFSET(WINDOWPOS, x, WINDOWPOS),
        OFFSET(WINDOWPOS, cy, WINDOWPOS), OFFSET(WINDOWPOS, flags, WINDOWPOS),
        SIZE(MINMAXINFO, MINMAXINFO), OFFSET(MINMAXINFO, ptMaxSize, MINMAXINFO),
        OFFSET(MINMAXINFO, ptMinTrackSize, MINMAXINFO), OFFSET(MINMAXINFO, ptMaxTrackSize, MINMAXINFO),
        SIZE(WNDCLASSEXW, WNDCLASSEXW), OFFSET(WNDCLASSEXW, lpfnWndProc, WNDCLASSEXW),
        OFFSET(WNDCLASSEXW, cbWndExtra, WNDCLASSEXW), OFFSET(WNDCLASSEXW, hInstance, WNDCLASSEXW),
        OFFSET(WNDCLASSEXW, hbrBackground, WNDCLASSEXW), OFFSET(WNDCLASSEXW, lpszClassName, WNDCLASSEXW),
        OFFSET(WNDCLASSEXW, hIconSm, WNDCLASSEXW),
        SIZE(PAINTSTRUCT, PAINTSTRUCT), OFFSET(PAINTSTRUCT, fErase, PAINTSTRUCT),
        OFFSET(PAINTSTRUCT, rcPaint, PAINTSTRUCT), OFFSET(PAINTSTRUCT, rgbReserved, PAINTSTRUCT),
        SIZE(WINDOWINFO, WINDOWINFO), OFFSET(WINDOWINFO, atomWindowType, WINDOWINFO),
    };
    return entries;
}

TEST(Win32LayoutTest, ValuesAndLayoutsMatchTheMingwHeaders) {
    const std::string compiler = testsupport::RunCommand("command -v x86_64-w64-mingw32-gcc");
    ASSERT_FALSE(compiler.empty()) << "x86_64-w64-mingw32-gcc (gcc-mingw-w64, scripts/setup) is missing";
    char pattern[] = "/tmp/win32layoutXXXXXX";
    const std::string folder = mkdtemp(pattern);
    {
        std::ofstream source(folder + "/values.c");
        source << "#include <windows.h>\n#include <stddef.h>\n";
        for (std::size_t i = 0; i < Entries().size(); ++i)
            source << "const long long value" << i << " = (long long)(" << Entries()[i].c << ");\n";
    }
    bool ok = false;
    const std::string errors = testsupport::RunCommand("x86_64-w64-mingw32-gcc -S -O0 -o '" + folder + "/values.s' '" +
                                                           folder + "/values.c' 2>&1",
                                                       &ok);
    ASSERT_TRUE(ok) << errors;
    std::ifstream assembly(folder + "/values.s");
    std::stringstream text;
    text << assembly.rdbuf();
    std::map<std::size_t, long long> values;
    const std::string all = text.str();
    // A value is ".quad N", or ".space 8" when it is zero.
    const std::regex entry(R"(value(\d+):\s*\n\s*(?:\.quad\s+(-?\d+)|\.space\s+8))");
    for (std::sregex_iterator it(all.begin(), all.end(), entry), end; it != end; ++it)
        values[std::stoul((*it)[1])] = (*it)[2].matched ? std::stoll((*it)[2]) : 0;
    ASSERT_EQ(values.size(), Entries().size()) << all.substr(0, 2000);
    for (std::size_t i = 0; i < Entries().size(); ++i) EXPECT_EQ(Entries()[i].ours, values[i]) << Entries()[i].c;
    testsupport::RunCommand("rm -rf '" + folder + "'");
}

}  // namespace
