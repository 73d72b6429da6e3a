#pragma once
// Alternative values of a camera view's parameters. While the view's
// parameters are read, every parameter named in one of its ParametersSet
// elements is recorded with its base value, its alternative and the address
// of the live value; at run time a set is applied or the base restored by
// writing straight into the live values.

#include <cstdint>

#include "camera_system/CameraParameterSerialiser.h"
#include "core/memory/VoIAllocPool.h"
#include "core/xml/VoXmlTree.h"
#include "vectormath/vectormath_aos.h"

namespace voRacing {

template <class T>
struct TSwappableParameter {
    T base;
    T alternative;
    T* live;
    TSwappableParameter* next;
};

// Text records copy at most `length` bytes (terminator included).
template <>
struct TSwappableParameter<char> {
    char base[CameraParameterSerialiser::kTextCapacity];
    char alternative[CameraParameterSerialiser::kTextCapacity];
    char* live;
    unsigned long length;
    TSwappableParameter* next;
};

class CameraParametersSet {
public:
    struct ActionType {
        enum Value { RestoreBase = 0, ApplyAlternative = 1 };
    };

    CameraParametersSet(vorn::VoIAllocPool& pool, const vorn::VoXmlTreeIterator& element);
    // Writes every base value back before freeing the records.
    ~CameraParametersSet();
    CameraParametersSet(const CameraParametersSet&) = delete;
    CameraParametersSet& operator=(const CameraParametersSet&) = delete;

    // False when the record could not be allocated.
    template <class T>
    bool registerSwappable(const T& base, const T& alternative, T* live);
    bool registerSwappable(const char* base, const char* alternative, char* live, unsigned long length);

    void executeOnParameters(ActionType::Value action);

    std::int32_t getIndex() const { return m_index; }

private:
    template <class T>
    struct List {
        TSwappableParameter<T>* head = nullptr;
        TSwappableParameter<T>* tail = nullptr;
    };
    template <class T>
    List<T>& list();
    template <class T>
    void append(TSwappableParameter<T>* record);
    template <class T>
    void execute(List<T>& records, ActionType::Value action);
    template <class T>
    void release(List<T>& records);

    List<int> m_ints;
    List<float> m_floats;
    List<bool> m_bools;
    List<char> m_texts;
    List<Vectormath::Aos::Vector3> m_vector3s;
    List<Vectormath::Aos::Vector4> m_vector4s;
    List<Vectormath::Aos::Quat> m_quats;
    vorn::VoIAllocPool& m_pool;
    std::int32_t m_index;
};

class ParametersSetManager {
public:
    static constexpr unsigned kMaxSets = 5;

    explicit ParametersSetManager(vorn::VoIAllocPool& pool) : m_pool(&pool) {}
    ~ParametersSetManager() { deinitialize(); }
    ParametersSetManager(const ParametersSetManager&) = delete;
    ParametersSetManager& operator=(const ParametersSetManager&) = delete;

    void initialize(vorn::VoXmlTreeIterator element);
    void deinitialize();
    // Ends the recording: later reads record nothing.
    void releaseElement();

    void lookUpParameter(const char* name, int* live);
    void lookUpParameter(const char* name, bool* live);
    void lookUpParameter(const char* name, float* live);
    void lookUpParameter(const char* name, Vectormath::Aos::Vector3* live);
    void lookUpParameter(const char* name, Vectormath::Aos::Vector4* live);
    void lookUpParameter(const char* name, Vectormath::Aos::Quat* live);
    void lookUpParameter(const char* name, char* text, unsigned long length);

    // The first SwappableParameter child of the set element named `name`
    // (exactly), or an invalid iterator.
    vorn::VoXmlTreeIterator findSwappableEnumerator(const char* name, vorn::VoXmlTreeIterator& set) const;

    // Restores the set applied last, then applies every set with that index;
    // the last one applied becomes the active position.
    void selectParametersSet(std::int32_t index);

    bool hasSets() const { return m_hasSets; }
    unsigned getSetCount() const { return m_count; }
    CameraParametersSet* getSet(unsigned position) const { return position < m_count ? m_sets[position] : nullptr; }
    std::int32_t getActivePosition() const { return m_activePosition; }
    bool isRecording() const { return m_element != nullptr; }

private:
    template <class T, class ReadAlternative>
    void record(const char* name, const char* type, T* live, ReadAlternative readAlternative);

    CameraParametersSet* m_sets[kMaxSets] = {};
    unsigned m_count = 0;
    vorn::VoIAllocPool* m_pool;
    std::int32_t m_activePosition = 0;
    bool m_hasSets = false;
    vorn::VoXmlTreeIterator* m_element = nullptr;
};

}  // namespace voRacing
