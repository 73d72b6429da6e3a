#pragma once
// Operating-system strings for the benchmark report: the user, the machine
// and the local time. Each fills the buffer within `size` bytes, always
// terminated when size is at least 1; nothing is reported back.

#include <cstdint>

namespace ZNDX {
namespace ZNDXOS {

void getUserNameString(char* buffer, int size);
// The fully qualified DNS name, as the system's GetComputerNameExA gives it.
void getUserMachineString(char* buffer, int size);
// "hh:mm:ss on dd/mm/yyyy" in local time; empty when the time cannot be
// converted.
void getTimeAndDateString(char* buffer, int size);
// The same for a given time (seconds since 1970).
void formatTimeAndDateString(char* buffer, int size, std::int64_t time);

}  // namespace ZNDXOS
}  // namespace ZNDX
