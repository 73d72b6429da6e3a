#include "ZNDX/Core/ZNDXOS.h"

#include <ctime>

#include "Tovrash/CRT.h"
#include "Tovrash/WinSysInfo.h"
#include "Tovrash/WinTime.h"

namespace ZNDX {
namespace ZNDXOS {

namespace {

constexpr int kComputerNameDnsFullyQualified = 3;

}  // namespace

void getUserNameString(char* buffer, int size) {
    if (!buffer || size <= 0) return;
    buffer[0] = 0;
    Tovrash::DWORD length = Tovrash::DWORD(size);
    if (!Tovrash::GetUserNameA(buffer, &length)) buffer[0] = 0;
}

void getUserMachineString(char* buffer, int size) {
    if (!buffer || size <= 0) return;
    buffer[0] = 0;
    Tovrash::DWORD length = Tovrash::DWORD(size);
    Tovrash::GetComputerNameExA(kComputerNameDnsFullyQualified, buffer, &length);
    buffer[size - 1] = 0;
}

void formatTimeAndDateString(char* buffer, int size, std::int64_t time) {
    if (!buffer || size <= 0) return;
    buffer[0] = 0;
    std::tm local{};
    if (Tovrash::_localtime64_s(&local, &time) != 0) return;
    const int written = Tovrash::tovrash_snprintf(buffer, std::size_t(size), "%02d:%02d:%02d on %02d/%02d/%02d",
                                                  local.tm_hour, local.tm_min, local.tm_sec, local.tm_mday,
                                                  local.tm_mon + 1, local.tm_year + 1900);
    // The bounded printf leaves a text that fills the buffer unterminated.
    if (written < 0 || written >= size) buffer[size - 1] = 0;
}

void getTimeAndDateString(char* buffer, int size) {
    formatTimeAndDateString(buffer, size, std::int64_t(std::time(nullptr)));
}

}  // namespace ZNDXOS
}  // namespace ZNDX
