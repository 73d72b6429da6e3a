#include "core/kernel/VoSingletonInstances.h"

// The one holder of each of these singletons in the program.
#define VO_DEFINE_SINGLETON(T) template class vorn::VoSingleton<T>;
VO_SINGLETON_INSTANCES(VO_DEFINE_SINGLETON)
#undef VO_DEFINE_SINGLETON
