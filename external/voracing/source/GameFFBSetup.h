#pragma once
// What the force-feedback documents define: device and car configurations,
// samples and effects. Documents only add; a configuration may start from
// one loaded before it through a template.

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "FFBFrames.h"
#include "architecture/low_level/input2/VoIFFBInputDevice.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoAllocSTL.h"
#include "core/xml/VoXmlTree.h"

namespace voRacing {

class GameFFBSetup;

// A wheel in force mode is pushed to a steering target; every other
// device rumbles.
inline bool isWheelInForceMode(const vorn::VoIFFBInputDevice* device) {
    return device && device->isWheel() && !device->getVibration();
}

struct FFBSample {
    static constexpr unsigned kMaxPoints = 15;
    std::uint8_t waveCount = kMaxPoints;
    std::int8_t wave[kMaxPoints] = {};
    std::uint8_t envelopeCount = kMaxPoints;
    std::int8_t envelope[kMaxPoints] = {};
    float scale = 0.0f;
    float skid = 1.0f;
    std::uint8_t channel = 0;
    std::uint8_t solo = 0;

    // Reads every "FFBSample" child of the document element.
    static void serialise(vorn::VoXmlTreeIterator& doc, vorn::VoIAllocPool& pool, GameFFBSetup& setup);
    // Points from digits ('5' is 0 on the wave); false, nothing changed,
    // for any other character.
    static bool parsePoints(const char* text, int zero, std::uint8_t& count, std::int8_t* points);
};

struct FFBSamplePlaying {
    const FFBSample* definition = nullptr;
    float amplitude = 0.0f;
    float frequency = 0.0f;
    float length = 0.0f;
    vorn::VoIFFBInputDevice* device = nullptr;
    float start = 0.0f;

    // Adds the value at time t to the device; false once it has ended.
    bool sample(float t);
};

class FFBEffectConfig {
public:
    enum Connection { any = 0, wired = 1, wireless = 2 };
    virtual ~FFBEffectConfig() = default;
    virtual void apply(const FFBInputFrame* in, FFBOutputFrame* out, GameFFBSetup* setup) = 0;
    // "scale" and "connection".
    static void serialise(vorn::VoXmlTreeIterator& element, FFBEffectConfig* effect);

    float scale = 1.0f;
    int connection = any;
};

// Effects that queue samples.
class FFBSampleEffect : public FFBEffectConfig {
public:
    vorn::VoStringStatic<32> sampleName;
    float thresholdLow = 0.0f;
    float thresholdHigh = 0.0f;
    float freq = 0.0f;
    float freqLow = 0.0f;
    float freqHigh = 0.0f;
    float scaleLow = 0.0f;
    float scaleHigh = 0.0f;
    float length = 0.0f;

protected:
    const FFBSample* pick(const FFBInputFrame* in, GameFFBSetup* setup) const;
};

class FFBCasterEffect : public FFBEffectConfig {
public:
    static void serialise(vorn::VoXmlTreeIterator& doc, vorn::VoIAllocPool& pool, GameFFBSetup& setup);
    void apply(const FFBInputFrame* in, FFBOutputFrame* out, GameFFBSetup* setup) override;

    float thresholdLow = 1.0f, thresholdHigh = 2.0f;
    float angleThresholdLow = 10.0f, angleThresholdHigh = 18.0f;
    float angleFrictionLow = 10.0f, angleFrictionHigh = 0.1f;
    float deadzoneLow = 3.0f, deadzoneHigh = -5.0f;
    float trail = 1.0f, trailWhenFrontWheelsLock = 1.0f;
    float rotationRateEpsilon = 0.01f;
    float slipRatioCutoffPoint = 1.25f, slipGripLossRate = 4.0f, slipGripLoss = 0.2f;
    float progressiveForce = 0.0f;
};

class FFBLateralEffect : public FFBEffectConfig {
public:
    static void serialise(vorn::VoXmlTreeIterator& doc, vorn::VoIAllocPool& pool, GameFFBSetup& setup);
    void apply(const FFBInputFrame* in, FFBOutputFrame* out, GameFFBSetup* setup) override;

    float thresholdLow = 1.5f, frictionLow = 10.0f, thresholdHigh = 4.0f, frictionHigh = 0.1f;
};

class FFBCollisionEffect : public FFBSampleEffect {
public:
    static void serialise(vorn::VoXmlTreeIterator& doc, vorn::VoIAllocPool& pool, GameFFBSetup& setup);
    void apply(const FFBInputFrame* in, FFBOutputFrame* out, GameFFBSetup* setup) override;
};

class FFBGearChangeEffect : public FFBSampleEffect {
public:
    static void serialise(vorn::VoXmlTreeIterator& doc, vorn::VoIAllocPool& pool, GameFFBSetup& setup);
    void apply(const FFBInputFrame* in, FFBOutputFrame* out, GameFFBSetup* setup) override;
    int gear = -1;
};

class FFBSuspensionEffect : public FFBSampleEffect {
public:
    static void serialise(vorn::VoXmlTreeIterator& doc, vorn::VoIAllocPool& pool, GameFFBSetup& setup);
    void apply(const FFBInputFrame* in, FFBOutputFrame* out, GameFFBSetup* setup) override;
};

class FFBSurfaceEffect : public FFBSampleEffect {
public:
    static void serialise(vorn::VoXmlTreeIterator& doc, vorn::VoIAllocPool& pool, GameFFBSetup& setup);
    void apply(const FFBInputFrame* in, FFBOutputFrame* out, GameFFBSetup* setup) override;
    // 0 "TARMAC" to 11 "RIDGED"; 12 "DEFAULT" and any other name.
    static int surfaceType(const char* name);
    float grip = 0.0f;
    int surface = 12;
};

class FFBWheelDamageEffect : public FFBSampleEffect {
public:
    static void serialise(vorn::VoXmlTreeIterator& doc, vorn::VoIAllocPool& pool, GameFFBSetup& setup);
    void apply(const FFBInputFrame* in, FFBOutputFrame* out, GameFFBSetup* setup) override;
};

class FFBSkidEffect : public FFBSampleEffect {
public:
    static void serialise(vorn::VoXmlTreeIterator& doc, vorn::VoIAllocPool& pool, GameFFBSetup& setup);
    void apply(const FFBInputFrame* in, FFBOutputFrame* out, GameFFBSetup* setup) override;
};

class FFBWheelLockEffect : public FFBSampleEffect {
public:
    static void serialise(vorn::VoXmlTreeIterator& doc, vorn::VoIAllocPool& pool, GameFFBSetup& setup);
    void apply(const FFBInputFrame* in, FFBOutputFrame* out, GameFFBSetup* setup) override;
    bool isFrontWheel = false;
    float rotationRateEpsilon = 0.0f;
};

class FFBRevsEffect : public FFBSampleEffect {
public:
    static void serialise(vorn::VoXmlTreeIterator& doc, vorn::VoIAllocPool& pool, GameFFBSetup& setup);
    void apply(const FFBInputFrame* in, FFBOutputFrame* out, GameFFBSetup* setup) override;
};

struct FFBDeviceConfig {
    vorn::VoInput2NameId name;
    float scaleForce = 1.0f;
    float scaleFriction = 1.0f;
    float baseFriction = 0.0f;
    float maxFriction = 10.0f;
    float scaleEffects = 1.0f;
    float delay = 0.1f;
    int nativeFriction = 0;
    float springEffectMultiplier = 0.17f;
    float springEffectOffCentreMultiplier = 3.5f;
    float springEffectCentreZone = 0.1f;
    float wirelessScale0 = 1.0f;
    float wirelessScale1 = 1.0f;
};

struct FFBCarConfig {
    vorn::VoStringStatic<32> name;
    float scale = 1.0f;
    float scaleForce = 1.0f;
    float scaleFriction = 1.0f;
    float scaleEffects = 1.0f;
};

class GameFFBSetup {
public:
    struct NameLess {
        bool operator()(const vorn::VoStringStatic<32>& a, const vorn::VoStringStatic<32>& b) const {
            return std::strcmp(a.c_str(), b.c_str()) < 0;
        }
    };
    template <class T>
    using List = std::vector<T*, vorn::VoAllocSTL<T*>>;
    using SampleMap = std::multimap<vorn::VoStringStatic<32>, FFBSample*, NameLess,
                                    vorn::VoAllocSTL<std::pair<const vorn::VoStringStatic<32>, FFBSample*>>>;

    explicit GameFFBSetup(vorn::VoIAllocPool& pool);
    GameFFBSetup(const GameFFBSetup&) = delete;
    GameFFBSetup& operator=(const GameFFBSetup&) = delete;

    static void parseDevicesXML(GameFFBSetup* setup, vorn::VoXmlTreeIterator& document);
    static void parseCarsXML(GameFFBSetup* setup, vorn::VoXmlTreeIterator& document);
    static void parseEffectsXML(GameFFBSetup* setup, vorn::VoXmlTreeIterator& document);

    // One of the definitions of that name, picked at random; null for none.
    const FFBSample* getWheelSample(const vorn::VoStringStatic<32>& name) const;
    const FFBSample* getRumblerSample(const vorn::VoStringStatic<32>& name) const;
    // By type id, else the first "default"; null for neither.
    const FFBDeviceConfig* findDeviceConfig(const vorn::VoInput2NameId& typeId) const;
    const FFBCarConfig* findCarConfig(const char* carType) const;

    // On the pool; null (and the element dropped) when it is full.
    template <class T>
    T* create() {
        void* memory = m_pool.allocate(sizeof(T), alignof(T));
        return memory ? new (memory) T() : nullptr;
    }
    vorn::VoIAllocPool& getPool() const { return m_pool; }

    List<FFBDeviceConfig> m_deviceConfigs;
    List<FFBEffectConfig> m_effects;
    SampleMap m_wheelSamples;
    SampleMap m_rumblerSamples;
    List<FFBCarConfig> m_carConfigs;

private:
    vorn::VoIAllocPool& m_pool;
};

}  // namespace voRacing
