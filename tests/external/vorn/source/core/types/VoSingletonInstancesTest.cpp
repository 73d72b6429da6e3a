#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/kernel/VoSingletonInstances.h"

using namespace vorn;

namespace {

template <class T>
void* peek() {
    return VoSingleton<T>::s_instance.Peek();
}

struct Expected {
    void* (*peek)();
    const VoTypeInfo& (*get)();
    const char* name;
};

template <class T>
const VoTypeInfo& getInfo() {
    return VoSingleton<T>::it();
}

#define VO_ROW(T, name) {&peek<T>, &getInfo<T>, name}
const Expected kTypeInfos[] = {
    VO_ROW(TypeInfo_VoValueDictionary, "valdict"), VO_ROW(TypeInfo_VoString, "dstring"),
    VO_ROW(TypeInfo_VoStringBuffer, "sstring"),    VO_ROW(TypeInfo_VoShortname, "shortname"),
    VO_ROW(TypeInfo_VoQuat, "quat"),               VO_ROW(TypeInfo_VoMatrix4, "matrix4"),
    VO_ROW(TypeInfo_VoVector4, "vector4"),         VO_ROW(TypeInfo_VoVector3, "vector3"),
    VO_ROW(TypeInfo_VOdouble, "double"),           VO_ROW(TypeInfo_VOfloat, "float"),
    VO_ROW(TypeInfo_VObool, "bool"),               VO_ROW(TypeInfo_VOuint64, "uint64"),
    VO_ROW(TypeInfo_VOint64, "int64"),             VO_ROW(TypeInfo_VOuint32, "uint32"),
    VO_ROW(TypeInfo_VOint32, "int32"),             VO_ROW(TypeInfo_VOuint16, "uint16"),
    VO_ROW(TypeInfo_VOint16, "int16"),             VO_ROW(TypeInfo_VOuint8, "uint8"),
    VO_ROW(TypeInfo_VOint8, "int8"),
};
#undef VO_ROW


template <class T>
void reregister() {
    VoSingleton<T>::s_instance.Destroy();
    IStaticVariable::Push(&VoSingleton<T>::s_instance);
}

// Another test may have run the process's start-up and shut-down passes
// already: put these holders back to how static initialisation leaves them.
void backToStaticInitialisation() {
    if (IStaticVariable::sDelayingInit && IStaticVariable::GetDelayedCount() > 0) return;
#define VO_REREGISTER(T) reregister<T>();
    VO_SINGLETON_INSTANCES(VO_REREGISTER)
#undef VO_REREGISTER
    IStaticVariable::sDelayingInit = true;
}

}  // namespace

// Holders built while delaying wait without an instance; the start-up pass
// builds every one, keeping one an earlier access already built; the
// shut-down pass empties them and a later access builds a fresh object.
TEST(VoSingletonInstances, StartUpBuildsAndShutDownEmpties) {
    backToStaticInitialisation();
    EXPECT_EQ(peek<hardwareSettings::Config>(), nullptr);
    EXPECT_EQ(peek<Render::VoPluginManager>(), nullptr);
    for (const Expected& row : kTypeInfos) EXPECT_EQ(row.peek(), nullptr) << row.name;

    TypeInfo_VOint8* early = &VoSingleton<TypeInfo_VOint8>::it();
    IStaticVariable::DelayInitializeAll(true);
    EXPECT_FALSE(IStaticVariable::sDelayingInit);
    EXPECT_EQ(peek<TypeInfo_VOint8>(), early) << "start-up keeps the one built on access";
    EXPECT_NE(peek<hardwareSettings::Config>(), nullptr);
    EXPECT_NE(peek<Render::VoPluginManager>(), nullptr);
    for (const Expected& row : kTypeInfos) EXPECT_NE(row.peek(), nullptr) << row.name;

    IStaticVariable::DestroyAll();
    EXPECT_EQ(peek<hardwareSettings::Config>(), nullptr);
    EXPECT_EQ(peek<Render::VoPluginManager>(), nullptr);
    for (const Expected& row : kTypeInfos) EXPECT_EQ(row.peek(), nullptr) << row.name;

    EXPECT_STREQ(VoSingleton<TypeInfo_VoValueDictionary>::it().getName().c_str(), "valdict");
    EXPECT_NE(&VoSingleton<hardwareSettings::Config>::it(), nullptr);
    EXPECT_EQ(peek<Render::VoPluginManager>(), nullptr) << "only what is reached is built";
}

// Each description carries its short name in a zero-padded 16-byte field.
TEST(VoSingletonInstances, TypeInfosCarryTheirShortNames) {
    for (const Expected& row : kTypeInfos) {
        char field[16] = {};
        std::memcpy(field, row.name, std::strlen(row.name));
        const VoShortname& name = row.get().getName();
        EXPECT_EQ(std::memcmp(&name, field, sizeof field), 0) << row.name;
        EXPECT_EQ(std::string(name.c_str()), row.name);
    }
}
