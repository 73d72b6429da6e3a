#include "core/cryptography/VoBigInt.h"

#include <cstring>

namespace vorn {

namespace {
// Working digits of the long division: room for 4096-bit operands.
constexpr std::uint32_t kWorkDigits = 4096 / 16 + 2;

int compareMagnitude(const std::uint16_t* a, std::uint32_t na, const std::uint16_t* b, std::uint32_t nb) {
    const std::uint32_t n = na > nb ? na : nb;
    for (std::uint32_t i = n; i-- > 0;) {
        const std::uint16_t x = i < na ? a[i] : 0, y = i < nb ? b[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

int bitLength16(std::uint16_t digit) {
    int bits = 0;
    while (digit) ++bits, digit >>= 1;
    return bits;
}
}  // namespace

VoBigIntBase::VoBigIntBase(std::uint16_t* storage, std::uint32_t capacityBits)
    : m_digits(storage), m_capacityBits(capacityBits), m_digitCount((capacityBits + 15) / 16), m_bits(0) {
    if (m_digits) std::memset(m_digits, 0, m_digitCount * sizeof(std::uint16_t));
}

VoBigIntBase::VoBigIntBase(std::uint16_t* storage, std::uint32_t capacityBits, bool nonNegative, const void* bytes,
                           std::uint32_t count)
    : VoBigIntBase(storage, capacityBits) {
    if (m_digits && bytes) setByteArray(static_cast<const unsigned char*>(bytes), count);
    recount();
    setSign(!nonNegative);
}

void VoBigIntBase::recount() {
    const bool negative = m_bits < 0;
    m_bits = 1;
    if (!m_digits) return;
    for (std::uint32_t i = m_digitCount; i-- > 0;) {
        if (m_digits[i]) {
            m_bits = static_cast<std::int32_t>(i * 16 + bitLength16(m_digits[i]));
            break;
        }
    }
    setSign(negative);
}

VOerrno VoBigIntBase::countBits() {
    if (!m_digits) return voErrnoSilent(VO_ENOMEM);
    m_bits = 0;
    recount();
    return VO_EOK;
}

std::uint32_t VoBigIntBase::significantDigits() const {
    const std::uint32_t bits = static_cast<std::uint32_t>(m_bits < 0 ? -m_bits : m_bits);
    const std::uint32_t digits = (bits + 15) / 16;
    return digits < m_digitCount ? digits : m_digitCount;
}

std::uint32_t VoBigIntBase::getBytes() const {
    const std::uint32_t bits = static_cast<std::uint32_t>(m_bits < 0 ? -m_bits : m_bits);
    return 2 * ((bits + 15) / 16);
}

bool VoBigIntBase::isZero() const {
    if (!m_digits) return true;
    for (std::uint32_t i = 0; i < m_digitCount; ++i)
        if (m_digits[i]) return false;
    return true;
}

bool VoBigIntBase::operator<(const VoBigIntBase& other) const {
    const bool negative = isNegative(), otherNegative = other.isNegative();
    if (negative != otherNegative) return negative;
    const int order = compareMagnitude(m_digits, m_digitCount, other.m_digits, other.m_digitCount);
    return negative ? order > 0 : order < 0;
}

void VoBigIntBase::getByteArray(unsigned char* bytes, std::uint32_t count) const {
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t digit = i / 2;
        bytes[i] = digit < m_digitCount && m_digits ? static_cast<unsigned char>(m_digits[digit] >> (8 * (i & 1))) : 0;
    }
}

void VoBigIntBase::setByteArray(const unsigned char* bytes, std::uint32_t count) {
    if (!m_digits) return;
    std::memset(m_digits, 0, m_digitCount * sizeof(std::uint16_t));
    if (count > 2 * m_digitCount) count = 2 * m_digitCount;
    for (std::uint32_t i = 0; i < count; ++i)
        m_digits[i / 2] = static_cast<std::uint16_t>(m_digits[i / 2] | (std::uint16_t{bytes[i]} << (8 * (i & 1))));
    m_bits = 0;
    recount();
}

void VoBigIntBase::setZero() {
    if (m_digits) std::memset(m_digits, 0, m_digitCount * sizeof(std::uint16_t));
    m_bits = 1;
}

void VoBigIntBase::setValue(std::uint32_t value) {
    setZero();
    if (!m_digits) return;
    m_digits[0] = static_cast<std::uint16_t>(value);
    if (m_digitCount > 1) m_digits[1] = static_cast<std::uint16_t>(value >> 16);
    recount();
}

void VoBigIntBase::assign(const VoBigIntBase& other) {
    if (&other == this || !m_digits) return;
    const std::uint32_t n = other.m_digitCount < m_digitCount ? other.m_digitCount : m_digitCount;
    std::memset(m_digits, 0, m_digitCount * sizeof(std::uint16_t));
    if (other.m_digits) std::memcpy(m_digits, other.m_digits, n * sizeof(std::uint16_t));
    m_bits = other.isNegative() ? -1 : 1;
    recount();
}

VOerrno VoBigIntBase::ATimesB(const VoBigIntBase& a, const VoBigIntBase& b, VoBigIntBase& out) const {
    if (!m_digits || !out.m_digits) return voErrnoSilent(VO_ENOMEM);
    std::memset(out.m_digits, 0, out.m_digitCount * sizeof(std::uint16_t));
    const std::uint32_t na = a.significantDigits(), nb = b.significantDigits();
    for (std::uint32_t i = 0; i < nb; ++i) {
        std::uint32_t carry = 0;
        for (std::uint32_t j = 0; j < na; ++j) {
            if (i + j >= out.m_digitCount) break;
            const std::uint32_t t = std::uint32_t{b.m_digits[i]} * a.m_digits[j] + carry + out.m_digits[i + j];
            out.m_digits[i + j] = static_cast<std::uint16_t>(t);
            carry = t >> 16;
        }
        // A product that fits the capacity has a zero digit past it.
        if (i + na < out.m_digitCount) out.m_digits[i + na] = static_cast<std::uint16_t>(carry);
    }
    return VO_EOK;
}

VOerrno VoBigIntBase::AModB(const VoBigIntBase& a, const VoBigIntBase& b, VoBigIntBase& quotient,
                            VoBigIntBase& remainder) const {
    if (!remainder.m_digits || !quotient.m_digits) return voErrnoSilent(VO_ENOMEM);
    const std::uint32_t nu = a.significantDigits();
    std::uint32_t n = b.significantDigits();
    while (n > 0 && b.m_digits[n - 1] == 0) --n;
    if (n == 0) return voErrnoSilent(VO_EINVAL);
    std::uint16_t q[kWorkDigits] = {};
    std::uint16_t r[kWorkDigits] = {};
    if (nu + 1 > kWorkDigits || n > kWorkDigits) return voErrnoSilent(VO_EOVERFLOW);

    if (nu < n) {
        std::memcpy(r, a.m_digits, nu * sizeof(std::uint16_t));
    } else if (n == 1) {
        // Short division from the top digit.
        std::uint32_t rest = 0;
        const std::uint32_t d = b.m_digits[0];
        for (std::uint32_t i = nu; i-- > 0;) {
            const std::uint32_t t = (rest << 16) | a.m_digits[i];
            q[i] = static_cast<std::uint16_t>(t / d);
            rest = t % d;
        }
        r[0] = static_cast<std::uint16_t>(rest);
    } else {
        // Knuth, TAOCP 4.3.1, algorithm D, base 65536.
        const std::uint32_t m = nu - n;
        const int s = 16 - bitLength16(b.m_digits[n - 1]);
        std::uint16_t vn[kWorkDigits], un[kWorkDigits];
        for (std::uint32_t i = n - 1; i > 0; --i)
            vn[i] = static_cast<std::uint16_t>((b.m_digits[i] << s) | (s ? b.m_digits[i - 1] >> (16 - s) : 0));
        vn[0] = static_cast<std::uint16_t>(b.m_digits[0] << s);
        un[nu] = static_cast<std::uint16_t>(s ? a.m_digits[nu - 1] >> (16 - s) : 0);
        for (std::uint32_t i = nu - 1; i > 0; --i)
            un[i] = static_cast<std::uint16_t>((a.m_digits[i] << s) | (s ? a.m_digits[i - 1] >> (16 - s) : 0));
        un[0] = static_cast<std::uint16_t>(a.m_digits[0] << s);

        constexpr std::int64_t base = 65536;
        for (std::uint32_t j = m + 1; j-- > 0;) {
            const std::int64_t top = std::int64_t{un[j + n]} * base + un[j + n - 1];
            std::int64_t qhat = top / vn[n - 1];
            std::int64_t rhat = top % vn[n - 1];
            while (qhat >= base || qhat * vn[n - 2] > base * rhat + un[j + n - 2]) {
                --qhat;
                rhat += vn[n - 1];
                if (rhat >= base) break;
            }
            std::int64_t borrow = 0, t = 0;
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::int64_t p = qhat * vn[i];
                t = std::int64_t{un[i + j]} - borrow - (p & 0xFFFF);
                un[i + j] = static_cast<std::uint16_t>(t);
                borrow = (p >> 16) - (t >> 16);
            }
            t = std::int64_t{un[j + n]} - borrow;
            un[j + n] = static_cast<std::uint16_t>(t);
            if (t < 0) {
                // Over-subtracted: add the divisor back once.
                --qhat;
                std::int64_t carry = 0;
                for (std::uint32_t i = 0; i < n; ++i) {
                    const std::int64_t sum = std::int64_t{un[i + j]} + vn[i] + carry;
                    un[i + j] = static_cast<std::uint16_t>(sum);
                    carry = sum >> 16;
                }
                un[j + n] = static_cast<std::uint16_t>(un[j + n] + carry);
            }
            q[j] = static_cast<std::uint16_t>(qhat);
        }
        for (std::uint32_t i = 0; i < n; ++i)
            r[i] = static_cast<std::uint16_t>((un[i] >> s) | (s ? un[i + 1] << (16 - s) : 0));
    }

    std::memset(quotient.m_digits, 0, quotient.m_digitCount * sizeof(std::uint16_t));
    std::memcpy(quotient.m_digits, q, (nu < quotient.m_digitCount ? nu : quotient.m_digitCount) * sizeof(std::uint16_t));
    std::memset(remainder.m_digits, 0, remainder.m_digitCount * sizeof(std::uint16_t));
    std::memcpy(remainder.m_digits, r, (n < remainder.m_digitCount ? n : remainder.m_digitCount) * sizeof(std::uint16_t));
    quotient.m_bits = 1;
    quotient.recount();
    return VO_EOK;
}

VOerrno VoBigIntBase::operationMultiply(const VoBigIntBase& other, VoBigIntBase& out) const {
    const std::int64_t bits = std::int64_t{m_bits < 0 ? -m_bits : m_bits} + (other.m_bits < 0 ? -other.m_bits : other.m_bits);
    if (std::int64_t{m_capacityBits} < bits || std::int64_t{out.m_capacityBits} < bits) {
        out.setZero();
        return voErrnoSilent(VO_EOVERFLOW);
    }
    const VOerrno result = ATimesB(*this, other, out);
    if (result != VO_EOK) return result;
    out.m_bits = 1;
    out.recount();
    out.setSign(isNegative() != other.isNegative() && !out.isZero());
    return VO_EOK;
}

VOerrno VoBigIntBase::operationMod(const VoBigIntBase& divisor, VoBigIntBase& quotient,
                                   VoBigIntBase& remainder) const {
    if (compareMagnitude(m_digits, m_digitCount, divisor.m_digits, divisor.m_digitCount) < 0) {
        remainder.assign(*this);
        return VO_EOK;
    }
    if (divisor.isNegative() || divisor.isZero()) {
        remainder.setZero();
        return voErrnoSilent(VO_EINVAL);
    }
    const VOerrno result = AModB(*this, divisor, quotient, remainder);
    remainder.m_bits = 1;
    remainder.recount();
    remainder.setSign(isNegative() && !remainder.isZero());
    return result;
}

VOerrno VoBigIntBase::operationShiftRight(std::uint32_t count, VoBigIntBase& out) const {
    if (!m_digits || !out.m_digits) return voErrnoSilent(VO_ENOMEM);
    const bool negative = isNegative();
    const std::uint32_t whole = count / 16, part = count % 16;
    for (std::uint32_t i = 0; i < out.m_digitCount; ++i) {
        const std::uint32_t from = i + whole;
        const std::uint32_t low = from < m_digitCount ? m_digits[from] : 0;
        const std::uint32_t high = from + 1 < m_digitCount ? m_digits[from + 1] : 0;
        out.m_digits[i] = static_cast<std::uint16_t>(((high << 16 | low) >> part));
    }
    out.m_bits = 1;
    out.recount();
    out.setSign(negative && !out.isZero());
    return VO_EOK;
}

VOerrno VoBigIntBase::deserialise(VoIStream& stream, bool swap) {
    if (!m_digits) return voErrnoSilent(VO_ENOMEM);
    unsigned char word[4];
    if (const VOerrno result = stream.read(word, 4)) return result;
    std::uint32_t count = swap ? (std::uint32_t{word[0]} << 24 | std::uint32_t{word[1]} << 16 | std::uint32_t{word[2]} << 8 | word[3])
                               : (std::uint32_t{word[3]} << 24 | std::uint32_t{word[2]} << 16 | std::uint32_t{word[1]} << 8 | word[0]);
    if (count > 2 * m_digitCount) return voErrnoSilent(VO_EOVERFLOW);
    for (std::uint32_t i = 0; i < count; i += 2) {
        unsigned char pair[2] = {0, 0};
        const unsigned long size = count - i >= 2 ? 2 : 1;
        if (const VOerrno result = stream.read(pair, size)) return result;
        std::uint16_t& digit = m_digits[i / 2];
        if (size == 2) {
            digit = swap ? static_cast<std::uint16_t>(pair[0] << 8 | pair[1]) : static_cast<std::uint16_t>(pair[1] << 8 | pair[0]);
        } else {
            // A lone last byte is the low byte in the writer's order.
            digit = swap ? static_cast<std::uint16_t>((digit & 0x00FF) | pair[0] << 8)
                         : static_cast<std::uint16_t>((digit & 0xFF00) | pair[0]);
        }
    }
    unsigned char sign = 0;
    if (const VOerrno result = stream.readByte(sign)) return result;
    m_bits = 1;
    recount();
    setSign(sign == 0 && !isZero());
    return VO_EOK;
}

VOerrno voModularPower(const VoBigIntStatic<2048>& base, VoBigIntStatic<2048>& result,
                       const VoBigIntStatic<2048>& exponent, const VoBigIntStatic<2048>& modulus) {
    if (!(base < modulus)) return voErrnoSilent(VO_EINVAL);
    VoBigIntStatic<2048> b(base), e(exponent), product, quotient;
    result.setValue(1);
    // Failures are recorded as they happen and the loop goes on; the first
    // one is the result, so a failed power is never taken for a good one.
    VOerrno first = VO_EOK;
    auto keep = [&first](VOerrno code) {
        if (first == VO_EOK) first = code;
    };
    while (!e.isZero()) {
        if (e.getDigits()[0] & 1) {
            keep(result.operationMultiply(b, product));
            keep(product.operationMod(modulus, quotient, result));
        }
        keep(e.operationShiftRight(1, e));
        keep(b.operationMultiply(b, product));
        keep(product.operationMod(modulus, quotient, b));
    }
    result.countBits();
    return first;
}

}  // namespace vorn
