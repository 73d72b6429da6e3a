#include "camera_system/IReplayBuffer.h"

#include <cmath>
#include <cstring>

namespace voRacing {

using Vectormath::Aos::Quat;
using Vectormath::Aos::Vector3;

namespace {

std::int16_t packFraction(float value) {
    if (!(value == value)) return 0;
    const float scaled = std::nearbyint(value * 32767.0f);
    if (scaled > 32767.0f) return 32767;
    if (scaled < -32767.0f) return -32767;
    return static_cast<std::int16_t>(scaled);
}

}  // namespace

void IReplayBuffer::writeVector3(const Vector3& v) {
    const float f[3] = {v.getX(), v.getY(), v.getZ()};
    write(f, sizeof f);
}

void IReplayBuffer::readVector3(Vector3& v, vorn::VoPagedBuffer::DirectionHint hint) {
    float f[3];
    read(f, sizeof f, hint);
    v = Vector3(f[0], f[1], f[2]);
}

void IReplayBuffer::writeCompactVector3(const Vector3& v, float range) {
    const std::int16_t p[3] = {packFraction(v.getX() / range), packFraction(v.getY() / range),
                               packFraction(v.getZ() / range)};
    write(p, sizeof p);
}

void IReplayBuffer::readCompactVector3(Vector3& v, float range, vorn::VoPagedBuffer::DirectionHint hint) {
    std::int16_t p[3];
    read(p, sizeof p, hint);
    v = Vector3(p[0] * range / 32767.0f, p[1] * range / 32767.0f, p[2] * range / 32767.0f);
}

void IReplayBuffer::writeCompactQuat(const Quat& q) {
    const std::int16_t p[4] = {packFraction(q.getX()), packFraction(q.getY()), packFraction(q.getZ()),
                               packFraction(q.getW())};
    write(p, sizeof p);
}

void IReplayBuffer::readCompactQuat(Quat& q, vorn::VoPagedBuffer::DirectionHint hint) {
    std::int16_t p[4];
    read(p, sizeof p, hint);
    q = Quat(p[0] / 32767.0f, p[1] / 32767.0f, p[2] / 32767.0f, p[3] / 32767.0f);
}

void ReplayBufferMemory::write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
}

bool ReplayBufferMemory::read(void* data, std::size_t size, vorn::VoPagedBuffer::DirectionHint) {
    if (m_bytes.size() - m_readPosition < size) {
        std::memset(data, 0, size);
        m_readPosition = m_bytes.size();
        return false;
    }
    std::memcpy(data, m_bytes.data() + m_readPosition, size);
    m_readPosition += size;
    return true;
}

}  // namespace voRacing
