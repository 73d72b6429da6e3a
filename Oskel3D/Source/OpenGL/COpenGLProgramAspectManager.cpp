#include "OpenGL/COpenGLProgramAspectManager.h"

namespace {
thread_local bool tInitialised = false;
}

void COpenGLProgramAspectManager::InitialiseThreadLocals() { tInitialised = true; }

bool COpenGLProgramAspectManager::AreThreadLocalsInitialised() { return tInitialised; }
