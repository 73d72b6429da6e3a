#pragma once
// The process-wide instance of a class, held by a lazily created
// static-variable holder of the porting layer.

#include "Tovrash/StaticVariable.h"

namespace vorn {

template <class T>
class VoSingleton {
public:
    static CHStaticVariable<T> s_instance;
    // Creates the instance on first use.
    static T& it() { return *s_instance.Get(); }
};

template <class T>
CHStaticVariable<T> VoSingleton<T>::s_instance;

}  // namespace vorn
