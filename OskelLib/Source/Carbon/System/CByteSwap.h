#pragma once
// Support for the byte-swap descriptions of Windows structures: a template
// is a chain of steps, each swapping one field and returning the pointer
// behind it; ApplyTemplate walks the chain and remembers how far it went.

#include <atomic>

class CByteSwap {
public:
    using Step = void* (*)(void* data, int argument);

    // Calls step count times, each on the pointer the previous call returned
    // (first on data), with the same argument; returns and remembers the
    // distance in bytes from data to the final pointer.
    static long long ApplyTemplate(void* data, Step step, int count, int argument);
    static long long GetLastTemplateSize();

    // Returns the previous setting.
    static bool SetLogging(bool enabled);
    static bool GetLogging();

    // Bytes from pointer up to the next multiple of alignment; 0 for an
    // alignment of 0 or an already aligned pointer.
    static unsigned long GetBytesToAlign(const void* pointer, unsigned long alignment);
    // The pointer moved up to a multiple of min(size, default alignment); with
    // a multiple of 0 or less (the default alignment is 0) it comes back as is.
    static void* AlignPointerToSize(void* pointer, long size);

private:
    // Relaxed atomics: unguarded by design, but without a data race.
    static std::atomic<long long> smLastTemplateSize;
    static std::atomic<bool> smLoggingEnabled;
    static const long long smDefaultAlignment;
};
