#pragma once
// Fills live camera parameters from the Parameter children of an element
// (and of its group elements), offering every value read to the view's
// parameter sets so they can record swappable base values.

#include "camera_system/CameraParameterSerialiser.h"
#include "core/xml/VoXmlTree.h"

namespace voRacing {

class ParametersSetManager;

class CameraParameterReader : public CameraParameterSerialiser {
public:
    static constexpr unsigned long kMaxStackCapacity = 8;

    // Every user builds the reader with a group stack of 3.
    CameraParameterReader(const vorn::VoXmlTreeIterator& element, ParametersSetManager* sets,
                          unsigned long stackCapacity = 3);
    ~CameraParameterReader() override = default;
    CameraParameterReader(const CameraParameterReader&) = delete;
    CameraParameterReader& operator=(const CameraParameterReader&) = delete;

    bool serialise(const char* name, int& value) override;
    bool serialise(const char* name, bool& value) override;
    bool serialise(const char* name, float& value) override;
    bool serialise(const char* name, Vectormath::Aos::Quat& value) override;
    bool serialise(const char* name, Vectormath::Aos::Vector3& value) override;
    bool serialise(const char* name, Vectormath::Aos::Vector4& value) override;
    bool serialise(const char* name, char* text, bool swappable) override;
    bool serialiseGroupStart(const char* name) override;
    bool serialiseGroupEnd(const char* name) override;
    bool isReading() const override { return true; }
    bool isWriting() const override { return false; }

    // Moves the iterator over Parameter elements to the first whose name
    // matches without regard to case.
    bool findParameter(vorn::VoXmlTreeIterator& parameters, const char* name) const;

    unsigned long getDepth() const { return m_depth; }

private:
    // The matching Parameter of the current element when its type matches.
    bool find(const char* name, const char* type, vorn::VoXmlTreeIterator& parameter) const;

    vorn::VoXmlTreeIterator m_current;
    vorn::VoXmlTreeIterator m_stack[kMaxStackCapacity];
    unsigned long m_capacity;
    unsigned long m_depth = 0;
    ParametersSetManager* m_sets;
};

}  // namespace voRacing
