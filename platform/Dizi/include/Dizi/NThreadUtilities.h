#pragma once
#include "Dizi/NFunctor.h"
#include "Dizi/NTimeUtilities.h"

class NThreadUtilities {
public:
    // Runs the functor on a new detached thread; returns at once. False when
    // no thread could be made (the functor has then not run).
    static bool DetachFunctor(const NFunctor& functor);

    // Runs the functor on the main thread's queue (which the main thread
    // drains), after `delay` seconds; returns at once.
    static void DelayFunctor(const NFunctor& functor, NTime delay = kNTimeNone);
};
