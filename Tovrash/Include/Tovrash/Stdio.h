#pragma once
// The Windows run-time library's stdio over Windows paths (files inside
// mounted archives included), the shell's folder functions, thread start and
// the emulation's process exit. Failures of the stdio functions are reported
// through errno and the result, as the run-time library does.

#include <cstddef>
#include <cstdint>

#include "Tovrash/WinTypes.h"

namespace Tovrash {

// One open stdio file; opaque to the game.
class TovrashFile;

// The standard streams (file numbers: output 0, input 1, error 2). Closing
// them does nothing.
extern TovrashFile* tovrash_stdin;
extern TovrashFile* tovrash_stdout;
extern TovrashFile* tovrash_stderr;

// Path and mode in the multi-byte encoding.
TovrashFile* tovrash_fopen(const char* path, const char* mode);
// Modes "r", "w", "a" with '+', 'b', 't', 'x' (exclusive) as the run-time
// library knows them. Null with errno set on failure.
TovrashFile* tovrash_wfopen(const WCHAR* path, const WCHAR* mode);
// 0, or -1 with errno.
int tovrash_fclose(TovrashFile* file);
// 0; 5 (with errno EIO) when the data could not be flushed.
int tovrash_fflush(TovrashFile* file);
// Whole items moved; 0 on a transfer failure.
std::size_t tovrash_fread(void* buffer, std::size_t size, std::size_t count, TovrashFile* file);
std::size_t tovrash_fwrite(const void* data, std::size_t size, std::size_t count, TovrashFile* file);
// The Windows printf conventions ("%S" the other width, "I64"); bytes written.
// 22 for a null file or format.
int tovrash_fprintf(TovrashFile* file, const char* format, ...);
// Origin 0 start, 1 current, 2 end; 0 or -1.
int tovrash_fseek(TovrashFile* file, long offset, int origin);
long tovrash_ftell(TovrashFile* file);
int tovrash_fileno(TovrashFile* file);
// The length of an open file by its number; 0 with errno EINVAL for a number
// that names no open file.
long long _filelengthi64(int fileNumber);
long _filelength(int fileNumber);

// ---- shell folders ------------------------------------------------------------------

inline constexpr int CSIDL_PERSONAL = 5;
inline constexpr int CSIDL_MYDOCUMENTS = CSIDL_PERSONAL;
inline constexpr int CSIDL_APPDATA = 26;
inline constexpr int CSIDL_LOCAL_APPDATA = 28;
inline constexpr int CSIDL_COMMON_APPDATA = 35;
inline constexpr int CSIDL_MYPICTURES = 39;
inline constexpr int CSIDL_COMMON_DOCUMENTS = 46;
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;

// The Windows path of a known folder (without a trailing separator) in the
// multi-byte encoding into a buffer of MAX_PATH bytes; nothing is created.
// E_INVALIDARG for a null buffer or a folder the emulation does not know.
HRESULT SHGetFolderPathA(HWND window, int folder, HANDLE token, DWORD flags, LPSTR path);
// Cuts the text at its last '\\' or '/'; FALSE (text unchanged) without one.
BOOL PathRemoveFileSpecA(LPSTR path);

// ---- threads and process exit -----------------------------------------------------------

using _beginthreadex_proc_type = unsigned (*)(void* argument);

// CreateThread with the same arguments; 0 when no thread could be made.
std::uintptr_t _beginthreadex(void* security, unsigned stackSize, _beginthreadex_proc_type start, void* argument,
                              unsigned flags, unsigned* threadId);
// Runs the registered terminators and ends the process; `fast` skips the
// process's own clean-up (static destructors, atexit functions).
[[noreturn]] void tovrash_exit(int code, bool fast);

}  // namespace Tovrash
