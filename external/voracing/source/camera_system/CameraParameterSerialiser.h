#pragma once
// Everything tunable about a camera is described once, in the object's
// serialiseParameters, which names each parameter and hands the serialiser
// a reference to the live value.

#include "vectormath/vectormath_aos.h"

namespace voRacing {

class CameraParameterSerialiser {
public:
    // Text parameters are buffers of this many bytes.
    static constexpr unsigned long kTextCapacity = 32;

    virtual ~CameraParameterSerialiser() = default;
    virtual bool serialise(const char* name, int& value) = 0;
    virtual bool serialise(const char* name, bool& value) = 0;
    virtual bool serialise(const char* name, float& value) = 0;
    virtual bool serialise(const char* name, Vectormath::Aos::Quat& value) = 0;
    virtual bool serialise(const char* name, Vectormath::Aos::Vector3& value) = 0;
    virtual bool serialise(const char* name, Vectormath::Aos::Vector4& value) = 0;
    virtual bool serialise(const char* name, char* text, bool swappable) = 0;
    virtual bool serialiseGroupStart(const char* name) = 0;
    virtual bool serialiseGroupEnd(const char* name) = 0;
    virtual bool isReading() const = 0;
    virtual bool isWriting() const = 0;
};

}  // namespace voRacing
