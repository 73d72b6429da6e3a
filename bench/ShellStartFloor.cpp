// Preloaded into the program: runs the C library's start as usual (loading,
// static initialisers) but with a main that returns at once, so a start
// measures the floor every process pays.
#include <dlfcn.h>

namespace {
int ReturnAtOnce(int, char**, char**) { return 0; }
}  // namespace

using MainFunction = int (*)(int, char**, char**);
using StartFunction = int (*)(MainFunction, int, char**, void (*)(), void (*)(), void (*)(), void*);

extern "C" int __libc_start_main(MainFunction, int argc, char** argv, void (*init)(), void (*fini)(),
                                 void (*rtldFini)(), void* stackEnd) {
    auto real = reinterpret_cast<StartFunction>(dlsym(RTLD_NEXT, "__libc_start_main"));
    return real(ReturnAtOnce, argc, argv, init, fini, rtldFini, stackEnd);
}
