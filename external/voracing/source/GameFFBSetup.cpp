#include "GameFFBSetup.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <strings.h>

#include "core/kernel/VoLog.h"
#include "physics_vehicle/Car.h"

namespace voRacing {

using vorn::VoXmlTreeIterator;
using vorn::VoXmlTreeNodeType;

namespace {

// An absent attribute leaves the value unchanged.
void readFloat(const VoXmlTreeIterator& element, const char* name, float& out) {
    const char* text = element.getAttribute(name);
    if (text) out = std::strtof(text, nullptr);
}

void readInt(const VoXmlTreeIterator& element, const char* name, int& out) {
    const char* text = element.getAttribute(name);
    if (text) out = static_cast<int>(std::strtol(text, nullptr, 10));
}

void readBool(const VoXmlTreeIterator& element, const char* name, bool& out) {
    const char* text = element.getAttribute(name);
    if (!text) return;
    out = strcasecmp(text, "true") == 0 || std::strtol(text, nullptr, 10) != 0;
}

// Position of value in the band; equal ends act as a step at the band.
float bandFactor(float value, float low, float high) {
    if (high == low) return value >= high ? 1.0f : 0.0f;
    return (value - low) / (high - low);
}

float lerpBand(float a, float b, float value, float low, float high) {
    const float u = bandFactor(value, low, high);
    return a * (1.0f - u) + b * u;
}

template <class Effect, class Read>
void readEffects(VoXmlTreeIterator& doc, GameFFBSetup& setup, const char* kind, bool needsSample, bool firstOnly,
                 Read read) {
    for (VoXmlTreeIterator element = doc.enumChildren(VoXmlTreeNodeType::Element, kind); element.isValid();
         element.next()) {
        vorn::VoStringStatic<32> name;
        if (needsSample) {
            const char* sample = element.getAttribute("sample");
            name = sample ? sample : "";
            if (!setup.getWheelSample(name) && !setup.getRumblerSample(name)) {
                if (firstOnly) break;
                continue;
            }
        }
        Effect* effect = setup.create<Effect>();
        if (!effect) {
            vorn::voErrnoSilent(vorn::VO_ENOMEM);
            break;
        }
        FFBEffectConfig::serialise(element, effect);
        if constexpr (std::is_base_of_v<FFBSampleEffect, Effect>) {
            const char* sample = element.getAttribute("sample");
            if (sample) effect->sampleName = sample;
        }
        read(element, *effect);
        try {
            setup.m_effects.push_back(effect);
        } catch (const std::bad_alloc&) {
            vorn::voErrnoSilent(vorn::VO_ENOMEM);
            break;
        }
        if (firstOnly) break;
    }
}

void readBand(const VoXmlTreeIterator& e, FFBSampleEffect& effect) {
    readFloat(e, "thresholdLow", effect.thresholdLow);
    readFloat(e, "thresholdHigh", effect.thresholdHigh);
}

void readRanges(const VoXmlTreeIterator& e, FFBSampleEffect& effect) {
    readBand(e, effect);
    readFloat(e, "freqLow", effect.freqLow);
    readFloat(e, "freqHigh", effect.freqHigh);
    readFloat(e, "scaleLow", effect.scaleLow);
    readFloat(e, "scaleHigh", effect.scaleHigh);
    readFloat(e, "length", effect.length);
}

void queue(FFBItemList& list, const FFBSample* sample, float amplitude, float frequency, float length,
           vorn::VoIFFBInputDevice* device) {
    list.add(FFBItem{sample, amplitude, frequency, length, device});
}

const FFBSample* pickFor(GameFFBSetup& setup, const vorn::VoStringStatic<32>& name, vorn::VoIFFBInputDevice* device) {
    if (device) return isWheelInForceMode(device) ? setup.getWheelSample(name) : setup.getRumblerSample(name);
    const FFBSample* sample = setup.getRumblerSample(name);
    return sample ? sample : setup.getWheelSample(name);
}

const FFBSample* pickFrom(const GameFFBSetup::SampleMap& map, const vorn::VoStringStatic<32>& name) {
    auto range = map.equal_range(name);
    const long count = std::distance(range.first, range.second);
    if (count == 0) return nullptr;
    auto it = range.first;
    if (count > 1) std::advance(it, std::rand() % count);
    return it->second;
}

}  // namespace

// --- samples ---

bool FFBSample::parsePoints(const char* text, int zero, std::uint8_t& count, std::int8_t* points) {
    const std::size_t length = strnlen(text, kMaxPoints);
    for (std::size_t i = 0; i < length; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    std::int8_t read[kMaxPoints] = {};
    for (std::size_t i = 0; i < length; ++i) read[i] = static_cast<std::int8_t>(text[i] - zero);
    std::memcpy(points, read, sizeof read);
    // An empty text keeps fifteen silent points.
    count = length ? static_cast<std::uint8_t>(length) : static_cast<std::uint8_t>(kMaxPoints);
    return true;
}

void FFBSample::serialise(VoXmlTreeIterator& doc, vorn::VoIAllocPool&, GameFFBSetup& setup) {
    for (VoXmlTreeIterator element = doc.enumChildren(VoXmlTreeNodeType::Element, "FFBSample"); element.isValid();
         element.next()) {
        const char* nameText = element.getAttribute("name");
        vorn::VoStringStatic<32> name(nameText ? nameText : "");
        FFBSample read;
        const char* wave = element.getAttribute("wave");
        const char* envelope = element.getAttribute("envelope");
        // Other characters would drive the motors far outside the -5 to 9
        // range of the points.
        if ((wave && !parsePoints(wave, 53, read.waveCount, read.wave)) ||
            (envelope && !parsePoints(envelope, 48, read.envelopeCount, read.envelope))) {
            vorn::voTrace("FFB: sample \"%s\" refused: its wave and envelope may hold only digits\n", name.c_str());
            continue;
        }
        int channel = 0, solo = 0;
        float wheelScale = 0.0f, rumblerScale = 0.0f;
        readInt(element, "channel", channel);
        readFloat(element, "wheelScale", wheelScale);
        readFloat(element, "rubmlerScale", rumblerScale);
        readInt(element, "solo", solo);
        read.channel = static_cast<std::uint8_t>(channel);
        read.solo = static_cast<std::uint8_t>(solo);
        read.scale = wheelScale;
        read.skid = wheelScale <= 0.0f ? 1.0f : 0.0f;
        readFloat(element, "skid", read.skid);

        auto add = [&](GameFFBSetup::SampleMap& map) {
            FFBSample* sample = setup.create<FFBSample>();
            if (!sample) return vorn::voErrnoSilent(vorn::VO_ENOMEM), false;
            *sample = read;
            try {
                map.emplace(name, sample);
            } catch (const std::bad_alloc&) {
                vorn::voErrnoSilent(vorn::VO_ENOMEM);
                return false;
            }
            return true;
        };
        if (wheelScale > 0.0f) {
            if (add(setup.m_wheelSamples) && rumblerScale > 0.0f) add(setup.m_rumblerSamples);
        } else {
            add(setup.m_rumblerSamples);
        }
    }
}

bool FFBSamplePlaying::sample(float t) {
    if (!definition) return false;
    const float c = t - start;
    if (!(c >= 0.0f) || c >= length) return false;
    const FFBSample& d = *definition;
    const unsigned E = d.envelopeCount ? d.envelopeCount : 1;
    const unsigned W = d.waveCount ? d.waveCount : 1;
    const bool smooth = isWheelInForceMode(device);
    float envelope, wave;
    if (smooth) {
        if (E == 1) {
            envelope = d.envelope[0];
        } else {
            const float f = static_cast<float>(E - 1) * c / length;
            const float g = std::floor(f);
            const unsigned i = std::min(E - 2, static_cast<unsigned>(g));
            envelope = d.envelope[i] * (1.0f - (f - g)) + d.envelope[i + 1] * (f - g);
        }
        if (W == 1) {
            wave = d.wave[0];
        } else {
            const float x = static_cast<float>(W - 1) * c * frequency;
            const float g = std::floor(x);
            const unsigned i = static_cast<unsigned>(std::fmod(g, static_cast<float>(W - 1)));
            wave = d.wave[i] * (1.0f - (x - g)) + d.wave[i + 1] * (x - g);
        }
    } else {
        envelope = E == 1 ? d.envelope[0]
                          : d.envelope[std::min(E - 1, static_cast<unsigned>(std::floor((E - 1) * c / length)))];
        wave = W == 1 ? d.wave[0]
                      : d.wave[static_cast<unsigned>(std::fmod(std::floor(W * c * frequency), static_cast<float>(W)))];
    }
    float value = envelope * 0.02777775f * wave;
    if (smooth) value *= d.scale;
    if (!device) return true;
    value *= amplitude;
    if (smooth || d.channel == 0)
        device->m_effect[0] += value;
    else
        device->m_effect[1] += value;
    return true;
}

// --- effects ---

void FFBEffectConfig::serialise(VoXmlTreeIterator& element, FFBEffectConfig* effect) {
    readFloat(element, "scale", effect->scale);
    const char* connection = element.getAttribute("connection");
    effect->connection = any;
    if (connection) {
        if (strcasecmp(connection, "wired") == 0) effect->connection = wired;
        if (strcasecmp(connection, "wireless") == 0) effect->connection = wireless;
    }
}

const FFBSample* FFBSampleEffect::pick(const FFBInputFrame* in, GameFFBSetup* setup) const {
    return pickFor(*setup, sampleName, in->m_device);
}

void FFBCasterEffect::serialise(VoXmlTreeIterator& doc, vorn::VoIAllocPool&, GameFFBSetup& setup) {
    readEffects<FFBCasterEffect>(doc, setup, "FFBCaster", false, true, [](const VoXmlTreeIterator& e,
                                                                          FFBCasterEffect& c) {
        readFloat(e, "thresholdLow", c.thresholdLow);
        readFloat(e, "thresholdHigh", c.thresholdHigh);
        readFloat(e, "angleThresholdLow", c.angleThresholdLow);
        readFloat(e, "angleThresholdHigh", c.angleThresholdHigh);
        readFloat(e, "angleFrictionLow", c.angleFrictionLow);
        readFloat(e, "angleFrictionHigh", c.angleFrictionHigh);
        readFloat(e, "deadzoneLow", c.deadzoneLow);
        readFloat(e, "deadzoneHigh", c.deadzoneHigh);
        readFloat(e, "trail", c.trail);
        readFloat(e, "trailWhenFrontWheelsLock", c.trailWhenFrontWheelsLock);
        readFloat(e, "rotationRateEpsilon", c.rotationRateEpsilon);
        readFloat(e, "slipRatioCutoffPoint", c.slipRatioCutoffPoint);
        readFloat(e, "slipGripLossRate", c.slipGripLossRate);
        readFloat(e, "slipGripLoss", c.slipGripLoss);
        readFloat(e, "progressiveForce", c.progressiveForce);
        c.progressiveForce = std::max(0.0f, std::min(1.0f, c.progressiveForce));
    });
}

void FFBCasterEffect::apply(const FFBInputFrame* in, FFBOutputFrame* out, GameFFBSetup*) {
    float speedFactor;
    if (in->m_speed <= thresholdLow)
        speedFactor = 0.0f;
    else if (in->m_speed >= thresholdHigh)
        speedFactor = 1.0f;
    else
        speedFactor = std::max(0.0f, std::min(1.0f, (in->m_speed - thresholdLow) / (thresholdHigh - thresholdLow)));

    float load = 0.0f;
    for (int i = 0; i < 2; ++i)
        if (!in->m_wheels[i].detached)
            load += std::max(0.0f, std::min(4.0f, in->m_wheels[i].normalisedForces.getY()));

    const float error = std::fabs(in->m_commandedAngle - in->m_desiredSteeringAngle);
    const float degreesOver = std::max(0.0f, 57.295776f * error - angleThresholdLow);
    const float band = angleThresholdHigh - angleThresholdLow;
    const float r = std::min(1.0f, band != 0.0f ? degreesOver / band : (degreesOver > 0.0f ? 1.0f : 0.0f));
    out->m_friction =
        (0.5f * speedFactor * load * (angleFrictionLow + (angleFrictionHigh - angleFrictionLow) * r) + out->m_friction) *
        scale;

    const float peak = in->m_frontPeakSlipAngle;
    const float slipRatio = peak > 0.0f ? error / peak : (error > 0.0f ? INFINITY : 0.0f);
    const float slipFactor = slipRatio <= slipRatioCutoffPoint
                                 ? 1.0f
                                 : std::max(slipGripLoss, (slipRatioCutoffPoint - slipRatio) * slipGripLossRate + 1.0f);

    const float s = in->m_speed * 0.05f;
    const float k = s > 1.0f ? 0.6557377f : s > 0.0f ? (0.5f * s + 0.3f) * 0.8196721f : 0.24590164f;
    const float saturation = in->m_steeringSaturation;
    const float bound = 0.95f * std::fabs(saturation);
    const float target = std::max(-bound, std::min(bound, k * in->m_desiredRatio * saturation));
    out->m_steeringTarget = target;

    const float d = std::fabs(target - in->m_steeringInputPosition);
    const float P = progressiveForce;
    const float range = in->m_steeringLock != 0.0f ? peak / in->m_steeringLock : 0.0f;
    const float start = 0.1f * (1.0f - P);
    float progressive = 1.0f;
    if (P > 0.0f && d > start && d - start < range) {
        progressive = (d - start) / range * P + (1.0f - P);
        if (d < 0.1f) progressive /= 10.0f * d;
    }

    float deadzone = 1.0f;
    if (deadzoneHigh > deadzoneLow)
        deadzone = std::min(1.0f, std::max(0.0f, 180.0f * d - deadzoneLow) / (deadzoneHigh - deadzoneLow));

    const bool leftLocked = std::fabs(in->m_wheels[0].rotationRate) <= rotationRateEpsilon;
    const bool rightLocked = std::fabs(in->m_wheels[1].rotationRate) <= rotationRateEpsilon;
    const float trailFactor = leftLocked && rightLocked   ? trailWhenFrontWheelsLock
                              : leftLocked || rightLocked ? (trail + trailWhenFrontWheelsLock) * 0.5f
                                                          : trail;

    const float K = slipFactor * speedFactor * progressive * deadzone * trailFactor;
    for (int i = 0; i < 2; ++i) out->m_wheels[i].casterForce = in->m_wheels[i].detached ? 0.0f : K;
}

void FFBLateralEffect::serialise(VoXmlTreeIterator& doc, vorn::VoIAllocPool&, GameFFBSetup& setup) {
    readEffects<FFBLateralEffect>(doc, setup, "FFBlateral", false, false,
                                  [](const VoXmlTreeIterator& e, FFBLateralEffect& l) {
                                      readFloat(e, "thresholdLow", l.thresholdLow);
                                      readFloat(e, "frictionLow", l.frictionLow);
                                      readFloat(e, "thresholdHigh", l.thresholdHigh);
                                      readFloat(e, "frictionHigh", l.frictionHigh);
                                  });
}

void FFBLateralEffect::apply(const FFBInputFrame* in, FFBOutputFrame* out, GameFFBSetup*) {
    float friction;
    if (in->m_speed <= thresholdLow)
        friction = frictionLow;
    else if (in->m_speed >= thresholdHigh)
        friction = frictionHigh;
    else
        friction = lerpBand(frictionLow, frictionHigh, in->m_speed, thresholdLow, thresholdHigh);
    out->m_friction += scale * friction;
}

void FFBCollisionEffect::serialise(VoXmlTreeIterator& doc, vorn::VoIAllocPool&, GameFFBSetup& setup) {
    readEffects<FFBCollisionEffect>(doc, setup, "FFBCollision", true, false,
                                    [](const VoXmlTreeIterator& e, FFBCollisionEffect& c) {
                                        readBand(e, c);
                                        readFloat(e, "freq", c.freq);
                                        readFloat(e, "length", c.length);
                                    });
}

void FFBCollisionEffect::apply(const FFBInputFrame* in, FFBOutputFrame* out, GameFFBSetup* setup) {
    if (!in->hasCollision()) return;
    const float change = in->m_collision.velocityChange;
    if (!(thresholdLow < change && change < thresholdHigh)) return;
    if (const FFBSample* sample = pick(in, setup)) queue(out->m_oneShot, sample, scale, freq, length, in->m_device);
}

void FFBGearChangeEffect::serialise(VoXmlTreeIterator& doc, vorn::VoIAllocPool&, GameFFBSetup& setup) {
    readEffects<FFBGearChangeEffect>(doc, setup, "FFBGearChange", true, false,
                                     [](const VoXmlTreeIterator& e, FFBGearChangeEffect& g) {
                                         readInt(e, "gear", g.gear);
                                         readFloat(e, "freq", g.freq);
                                         readFloat(e, "length", g.length);
                                     });
}

void FFBGearChangeEffect::apply(const FFBInputFrame* in, FFBOutputFrame* out, GameFFBSetup* setup) {
    if (!in->hasGearChange()) return;
    if (gear != -1 && gear != in->m_gearChange.newGear) return;
    if (const FFBSample* sample = pick(in, setup)) queue(out->m_oneShot, sample, scale, freq, length, in->m_device);
}

void FFBSuspensionEffect::serialise(VoXmlTreeIterator& doc, vorn::VoIAllocPool&, GameFFBSetup& setup) {
    readEffects<FFBSuspensionEffect>(doc, setup, "FFBSuspension", true, false,
                                     [](const VoXmlTreeIterator& e, FFBSuspensionEffect& s) {
                                         readBand(e, s);
                                         readFloat(e, "length", s.length);
                                         readFloat(e, "freq", s.freq);
                                     });
}

void FFBSuspensionEffect::apply(const FFBInputFrame* in, FFBOutputFrame* out, GameFFBSetup* setup) {
    for (int i = 0; i < 2; ++i) {
        const FFBWheelState& wheel = in->m_wheels[i];
        if (wheel.groundLoad <= 0.0f || wheel.detached) continue;
        if (!(thresholdLow < wheel.suspensionVelocity && wheel.suspensionVelocity < thresholdHigh)) continue;
        if (const FFBSample* sample = pick(in, setup))
            queue(out->m_oneShot, sample, scale, freq, length, in->m_device);
    }
}

int FFBSurfaceEffect::surfaceType(const char* name) {
    static const char* const names[] = {"TARMAC", "RUMBLESTRIP", "CONCRETE", "ROCK",        "GRAVEL", "MUD",
                                        "SAND",   "GRASS",       "WATER",    "COBBLESTONE", "METAL",  "RIDGED"};
    if (!name) return 12;
    for (int i = 0; i < 12; ++i)
        if (strcasecmp(name, names[i]) == 0) return i;
    return 12;
}

void FFBSurfaceEffect::serialise(VoXmlTreeIterator& doc, vorn::VoIAllocPool&, GameFFBSetup& setup) {
    readEffects<FFBSurfaceEffect>(doc, setup, "FFBSurface", false, false,
                                  [](const VoXmlTreeIterator& e, FFBSurfaceEffect& s) {
                                      readRanges(e, s);
                                      readFloat(e, "grip", s.grip);
                                      s.surface = surfaceType(e.getAttribute("name"));
                                  });
}

void FFBSurfaceEffect::apply(const FFBInputFrame* in, FFBOutputFrame* out, GameFFBSetup* setup) {
    for (int i = 0; i < 4; ++i) {
        const FFBWheelState& wheel = in->m_wheels[i];
        if (!wheel.surface || wheel.surface->ffbSurfaceType != surface) continue;
        out->m_wheels[i].grip = grip;
        const FFBSample* sample = pick(in, setup);
        if (!sample) continue;
        out->m_wheels[i].skidWeight = sample->skid;
        const float speed = in->m_speed;
        if (speed <= thresholdLow)
            queue(out->m_looping, sample, 0.0f, freqLow, length, in->m_device);
        else if (speed >= thresholdHigh)
            queue(out->m_looping, sample, scale * scaleHigh, freqHigh, length, in->m_device);
        else
            queue(out->m_looping, sample, lerpBand(scaleLow, scaleHigh, speed, thresholdLow, thresholdHigh) * scale,
                  lerpBand(freqLow, freqHigh, speed, thresholdLow, thresholdHigh), length, in->m_device);
    }
}

void FFBWheelDamageEffect::serialise(VoXmlTreeIterator& doc, vorn::VoIAllocPool&, GameFFBSetup& setup) {
    readEffects<FFBWheelDamageEffect>(doc, setup, "FFBWheelDamage", true, false,
                                      [](const VoXmlTreeIterator& e, FFBWheelDamageEffect& w) {
                                          readBand(e, w);
                                          readFloat(e, "scaleLow", w.scaleLow);
                                          readFloat(e, "scaleHigh", w.scaleHigh);
                                      });
}

void FFBWheelDamageEffect::apply(const FFBInputFrame* in, FFBOutputFrame* out, GameFFBSetup* setup) {
    for (int i = 0; i < 4; ++i) {
        const FFBWheelState& wheel = in->m_wheels[i];
        if (wheel.groundLoad <= 0.0f || wheel.detached) continue;
        if (!(thresholdLow <= wheel.damage && wheel.damage <= thresholdHigh) || wheel.rotationRate < 1.0f) continue;
        if (const FFBSample* sample = pick(in, setup))
            queue(out->m_looping, sample,
                  lerpBand(scaleLow, scaleHigh, wheel.damage, thresholdLow, thresholdHigh) * scale,
                  wheel.rotationRate, 1.0f, in->m_device);
    }
}

void FFBSkidEffect::serialise(VoXmlTreeIterator& doc, vorn::VoIAllocPool&, GameFFBSetup& setup) {
    readEffects<FFBSkidEffect>(doc, setup, "FFBSkid", true, false,
                               [](const VoXmlTreeIterator& e, FFBSkidEffect& s) { readRanges(e, s); });
}

void FFBSkidEffect::apply(const FFBInputFrame* in, FFBOutputFrame* out, GameFFBSetup* setup) {
    const FFBSample* sample = pick(in, setup);
    if (!sample) return;
    const int first = sample->channel != 0 ? 0 : 2;
    for (int i = first; i < first + 2; ++i) {
        const FFBWheelState& wheel = in->m_wheels[i];
        const float skid = out->m_wheels[i].skidWeight;
        if (wheel.groundLoad <= 0.5f || wheel.detached || skid <= 0.0f) continue;
        if (!(thresholdLow < wheel.slipSpeed && wheel.slipSpeed < thresholdHigh)) continue;
        queue(out->m_looping, sample,
              skid * scale * lerpBand(scaleLow, scaleHigh, wheel.slipSpeed, thresholdLow, thresholdHigh),
              lerpBand(freqLow, freqHigh, wheel.slipSpeed, thresholdLow, thresholdHigh), length, in->m_device);
    }
}

void FFBWheelLockEffect::serialise(VoXmlTreeIterator& doc, vorn::VoIAllocPool&, GameFFBSetup& setup) {
    readEffects<FFBWheelLockEffect>(doc, setup, "FFBWheelLock", true, false,
                                    [](const VoXmlTreeIterator& e, FFBWheelLockEffect& w) {
                                        readRanges(e, w);
                                        readBool(e, "isFrontWheel", w.isFrontWheel);
                                        readFloat(e, "rotationRateEpsilon", w.rotationRateEpsilon);
                                    });
}

void FFBWheelLockEffect::apply(const FFBInputFrame* in, FFBOutputFrame* out, GameFFBSetup* setup) {
    const FFBSample* sample = pick(in, setup);
    if (!sample) return;
    const int first = isFrontWheel ? 0 : 2;
    for (int i = first; i < first + 2; ++i) {
        const FFBWheelState& wheel = in->m_wheels[i];
        if (wheel.groundLoad <= 0.5f || wheel.detached) continue;
        if (std::fabs(wheel.rotationRate) > rotationRateEpsilon) continue;
        if (!(thresholdLow < wheel.slipSpeed && wheel.slipSpeed < thresholdHigh)) continue;
        queue(out->m_looping, sample,
              lerpBand(scaleLow, scaleHigh, wheel.slipSpeed, thresholdLow, thresholdHigh) * scale *
                  out->m_wheels[i].skidWeight,
              lerpBand(freqLow, freqHigh, wheel.slipSpeed, thresholdLow, thresholdHigh), length, in->m_device);
    }
}

void FFBRevsEffect::serialise(VoXmlTreeIterator& doc, vorn::VoIAllocPool&, GameFFBSetup& setup) {
    readEffects<FFBRevsEffect>(doc, setup, "FFBRevs", true, false,
                               [](const VoXmlTreeIterator& e, FFBRevsEffect& r) { readRanges(e, r); });
}

void FFBRevsEffect::apply(const FFBInputFrame* in, FFBOutputFrame* out, GameFFBSetup* setup) {
    if (!(in->m_gear == 0 || in->m_gear == 1 || in->m_gear == 10) || !in->m_handbrake || in->m_speed >= 0.1f) return;
    const float revs = in->m_normalisedRevs;
    if (!(thresholdLow < revs && revs < thresholdHigh)) return;
    if (const FFBSample* sample = pick(in, setup))
        queue(out->m_looping, sample, lerpBand(scaleLow, scaleHigh, revs, thresholdLow, thresholdHigh) * scale,
              lerpBand(freqLow, freqHigh, revs, thresholdLow, thresholdHigh), length, in->m_device);
}

// --- the store ---

GameFFBSetup::GameFFBSetup(vorn::VoIAllocPool& pool)
    : m_deviceConfigs(vorn::VoAllocSTL<FFBDeviceConfig*>(&pool)),
      m_effects(vorn::VoAllocSTL<FFBEffectConfig*>(&pool)),
      m_wheelSamples(vorn::VoAllocSTL<std::pair<const vorn::VoStringStatic<32>, FFBSample*>>(&pool)),
      m_rumblerSamples(vorn::VoAllocSTL<std::pair<const vorn::VoStringStatic<32>, FFBSample*>>(&pool)),
      m_carConfigs(vorn::VoAllocSTL<FFBCarConfig*>(&pool)),
      m_pool(pool) {
    m_deviceConfigs.reserve(16);
    m_effects.reserve(16);
}

const FFBSample* GameFFBSetup::getWheelSample(const vorn::VoStringStatic<32>& name) const {
    return pickFrom(m_wheelSamples, name);
}

const FFBSample* GameFFBSetup::getRumblerSample(const vorn::VoStringStatic<32>& name) const {
    return pickFrom(m_rumblerSamples, name);
}

const FFBDeviceConfig* GameFFBSetup::findDeviceConfig(const vorn::VoInput2NameId& typeId) const {
    for (const FFBDeviceConfig* config : m_deviceConfigs)
        if (config->name == typeId) return config;
    static const vorn::VoInput2NameId defaultName("default");
    for (const FFBDeviceConfig* config : m_deviceConfigs)
        if (config->name == defaultName) return config;
    return nullptr;
}

const FFBCarConfig* GameFFBSetup::findCarConfig(const char* carType) const {
    for (const FFBCarConfig* config : m_carConfigs)
        if (std::strcmp(config->name.c_str(), carType ? carType : "") == 0) return config;
    return nullptr;
}

void GameFFBSetup::parseDevicesXML(GameFFBSetup* setup, VoXmlTreeIterator& document) {
    for (VoXmlTreeIterator element = document.enumChildren(VoXmlTreeNodeType::Element, "FFBDevice");
         element.isValid(); element.next()) {
        FFBDeviceConfig* config = setup->create<FFBDeviceConfig>();
        if (!config) {
            vorn::voErrnoSilent(vorn::VO_ENOMEM);
            return;
        }
        if (const char* base = element.getAttribute("template")) {
            const vorn::VoInput2NameId id(base);
            for (const FFBDeviceConfig* earlier : setup->m_deviceConfigs)
                if (earlier->name == id) {
                    *config = *earlier;
                    break;
                }
        }
        const char* name = element.getAttribute("name");
        config->name = vorn::VoInput2NameId(name && *name ? name : nullptr);
        readFloat(element, "scaleForce", config->scaleForce);
        readFloat(element, "scaleFriction", config->scaleFriction);
        readFloat(element, "baseFriction", config->baseFriction);
        readFloat(element, "maxFriction", config->maxFriction);
        readFloat(element, "scaleEffects", config->scaleEffects);
        readFloat(element, "delay", config->delay);
        readInt(element, "nativeFriction", config->nativeFriction);
        readFloat(element, "springEffectMultiplier", config->springEffectMultiplier);
        readFloat(element, "springEffectOffCentreMultiplier", config->springEffectOffCentreMultiplier);
        readFloat(element, "springEffectCentreZone", config->springEffectCentreZone);
        readFloat(element, "wirelessScale0", config->wirelessScale0);
        readFloat(element, "wirelessScale1", config->wirelessScale1);
        try {
            setup->m_deviceConfigs.push_back(config);
        } catch (const std::bad_alloc&) {
            vorn::voErrnoSilent(vorn::VO_ENOMEM);
            return;
        }
    }
}

void GameFFBSetup::parseCarsXML(GameFFBSetup* setup, VoXmlTreeIterator& document) {
    for (VoXmlTreeIterator element = document.enumChildren(VoXmlTreeNodeType::Element, "FFBCar"); element.isValid();
         element.next()) {
        FFBCarConfig* config = setup->create<FFBCarConfig>();
        if (!config) {
            vorn::voErrnoSilent(vorn::VO_ENOMEM);
            return;
        }
        if (const char* base = element.getAttribute("template")) {
            for (const FFBCarConfig* earlier : setup->m_carConfigs)
                if (std::strcmp(earlier->name.c_str(), base) == 0) {
                    *config = *earlier;
                    break;
                }
        }
        const char* name = element.getAttribute("name");
        config->name = name ? name : "";
        readFloat(element, "scale", config->scale);
        readFloat(element, "scaleForce", config->scaleForce);
        readFloat(element, "scaleFriction", config->scaleFriction);
        readFloat(element, "scaleEffects", config->scaleEffects);
        try {
            setup->m_carConfigs.push_back(config);
        } catch (const std::bad_alloc&) {
            vorn::voErrnoSilent(vorn::VO_ENOMEM);
            return;
        }
    }
}

void GameFFBSetup::parseEffectsXML(GameFFBSetup* setup, VoXmlTreeIterator& document) {
    vorn::VoIAllocPool& pool = setup->getPool();
    FFBSample::serialise(document, pool, *setup);
    FFBCasterEffect::serialise(document, pool, *setup);
    FFBLateralEffect::serialise(document, pool, *setup);
    FFBCollisionEffect::serialise(document, pool, *setup);
    FFBSurfaceEffect::serialise(document, pool, *setup);
    FFBGearChangeEffect::serialise(document, pool, *setup);
    FFBWheelDamageEffect::serialise(document, pool, *setup);
    FFBSkidEffect::serialise(document, pool, *setup);
    FFBWheelLockEffect::serialise(document, pool, *setup);
    FFBSuspensionEffect::serialise(document, pool, *setup);
    FFBRevsEffect::serialise(document, pool, *setup);
}

}  // namespace voRacing
