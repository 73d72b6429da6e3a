#pragma once
// Sign-magnitude integers over fixed storage of 16-bit digits, least
// significant first, and modular exponentiation. Nothing here allocates.

#include <cstddef>
#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoIStream.h"

namespace vorn {

class VoBigIntBase {
public:
    // Clears the storage; bits stays 0 until the first recount.
    VoBigIntBase(std::uint16_t* storage, std::uint32_t capacityBits);
    // The first source byte is the least significant; a false flag makes the
    // number negative.
    VoBigIntBase(std::uint16_t* storage, std::uint32_t capacityBits, bool nonNegative, const void* bytes,
                 std::uint32_t count);
    virtual ~VoBigIntBase() = default;

    // Recounts and makes the number non-negative.
    VOerrno countBits();
    // Bytes of the significant digits: 2 * ceil(|bits| / 16).
    std::uint32_t getBytes() const;
    bool operator<(const VoBigIntBase& other) const;

    // out = |a| * |b|; out must not be a or b.
    VOerrno ATimesB(const VoBigIntBase& a, const VoBigIntBase& b, VoBigIntBase& out) const;
    // |a| / |b| (Knuth's algorithm D); |b| must not be zero.
    VOerrno AModB(const VoBigIntBase& a, const VoBigIntBase& b, VoBigIntBase& quotient,
                  VoBigIntBase& remainder) const;
    VOerrno operationMultiply(const VoBigIntBase& other, VoBigIntBase& out) const;
    // Truncated division: the remainder takes this number's sign.
    VOerrno operationMod(const VoBigIntBase& divisor, VoBigIntBase& quotient, VoBigIntBase& remainder) const;
    // out may be this number.
    VOerrno operationShiftRight(std::uint32_t count, VoBigIntBase& out) const;
    // A serialised number: byte count, digits, sign byte (non-zero: non-negative).
    VOerrno deserialise(VoIStream& stream, bool swap);

    std::uint16_t* getDigits() { return m_digits; }
    const std::uint16_t* getDigits() const { return m_digits; }
    std::uint32_t getCapacityBits() const { return m_capacityBits; }
    std::uint32_t getDigitCount() const { return m_digitCount; }
    std::int32_t getBits() const { return m_bits; }
    bool isNegative() const { return m_bits < 0; }
    bool isZero() const;

    // The digits as little-endian bytes: `count` bytes from byte 0; bytes
    // beyond the storage read as zero and are not written.
    void getByteArray(unsigned char* bytes, std::uint32_t count) const;
    // Clears, then sets the low `count` bytes; recounts (non-negative).
    void setByteArray(const unsigned char* bytes, std::uint32_t count);
    void setZero();
    void setValue(std::uint32_t value);
    // Copies value and sign; digits beyond this storage are dropped.
    void assign(const VoBigIntBase& other);

protected:
    void recount();
    void setSign(bool negative) {
        if ((m_bits < 0) != negative) m_bits = -m_bits;
    }
    std::uint32_t significantDigits() const;

    std::uint16_t* m_digits;
    std::uint32_t m_capacityBits;
    std::uint32_t m_digitCount;
    std::int32_t m_bits;
};

namespace detail {
template <std::size_t Bits>
struct VoBigIntStorage {
    std::uint16_t m_storage[(Bits + 15) / 16];
};
}  // namespace detail

// Storage inside the object. A product of two numbers must fit in it.
template <std::size_t Bits>
class VoBigIntStatic : private detail::VoBigIntStorage<Bits>, public VoBigIntBase {
    using Storage = detail::VoBigIntStorage<Bits>;

public:
    VoBigIntStatic() : Storage(), VoBigIntBase(Storage::m_storage, Bits) {}
    VoBigIntStatic(bool nonNegative, const void* bytes, std::uint32_t count)
        : Storage(), VoBigIntBase(Storage::m_storage, Bits, nonNegative, bytes, count) {}
    VoBigIntStatic(const VoBigIntStatic& other) : Storage(), VoBigIntBase(Storage::m_storage, Bits) {
        assign(other);
    }
    VoBigIntStatic& operator=(const VoBigIntStatic& other) {
        assign(other);
        return *this;
    }
};

// result = base^exponent mod modulus; VO_EINVAL (result unchanged) unless
// base < modulus.
VOerrno voModularPower(const VoBigIntStatic<2048>& base, VoBigIntStatic<2048>& result,
                       const VoBigIntStatic<2048>& exponent, const VoBigIntStatic<2048>& modulus);

}  // namespace vorn
