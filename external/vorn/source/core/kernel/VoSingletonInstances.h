#pragma once
// Singletons whose holders live in VoSingletonInstances.cpp: users share
// that one holder instead of instantiating their own.

#include "core/kernel/VoSingleton.h"
#include "core/types/VoTypeInfo.h"
#include "hardware_settings/VoHardwareSettingsConfig.h"
#include "render/VoPluginManager.h"

#define VO_SINGLETON_INSTANCES(X)          \
    X(vorn::hardwareSettings::Config)      \
    X(vorn::Render::VoPluginManager)       \
    X(vorn::TypeInfo_VoValueDictionary)    \
    X(vorn::TypeInfo_VoString)             \
    X(vorn::TypeInfo_VoStringBuffer)       \
    X(vorn::TypeInfo_VoShortname)          \
    X(vorn::TypeInfo_VoQuat)               \
    X(vorn::TypeInfo_VoMatrix4)            \
    X(vorn::TypeInfo_VoVector4)            \
    X(vorn::TypeInfo_VoVector3)            \
    X(vorn::TypeInfo_VOdouble)             \
    X(vorn::TypeInfo_VOfloat)              \
    X(vorn::TypeInfo_VObool)               \
    X(vorn::TypeInfo_VOuint64)             \
    X(vorn::TypeInfo_VOint64)              \
    X(vorn::TypeInfo_VOuint32)             \
    X(vorn::TypeInfo_VOint32)              \
    X(vorn::TypeInfo_VOuint16)             \
    X(vorn::TypeInfo_VOint16)              \
    X(vorn::TypeInfo_VOuint8)              \
    X(vorn::TypeInfo_VOint8)

#define VO_EXTERN_SINGLETON(T) extern template class vorn::VoSingleton<T>;
VO_SINGLETON_INSTANCES(VO_EXTERN_SINGLETON)
#undef VO_EXTERN_SINGLETON
