#pragma once
// Per-thread state of the OpenGL program-aspect manager. Its programs come
// with the OpenGL device; until then a thread's state is only its mark.

class COpenGLProgramAspectManager {
public:
    // Prepares the calling thread's state; repeated calls do nothing more.
    static void InitialiseThreadLocals();
    static bool AreThreadLocalsInitialised();
};
