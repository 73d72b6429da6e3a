#pragma once
// Hash and order functors of the hash map's keys.

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/kernel/VoString.h"

namespace vorn {

namespace hashdetail {

inline std::uint32_t rot(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

inline void finalMix(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) {
    c ^= b; c -= rot(b, 14);
    a ^= c; a -= rot(c, 11);
    b ^= a; b -= rot(a, 25);
    c ^= b; c -= rot(b, 16);
    a ^= c; a -= rot(c, 4);
    b ^= a; b -= rot(a, 14);
    c ^= b; c -= rot(b, 24);
}

inline void mix(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) {
    a -= c; a ^= rot(c, 4);  c += b;
    b -= a; b ^= rot(a, 6);  a += c;
    c -= b; c ^= rot(b, 8);  b += a;
    a -= c; a ^= rot(c, 16); c += b;
    b -= a; b ^= rot(a, 19); a += c;
    c -= b; c ^= rot(b, 4);  b += a;
}

}  // namespace hashdetail

// Jenkins' lookup3 in its word-array form, initial value 0.
inline std::uint32_t voHashWords(const std::uint32_t* words, std::size_t length) {
    std::uint32_t a, b, c;
    a = b = c = 0xDEADBEEFu + (static_cast<std::uint32_t>(length) << 2);
    while (length > 3) {
        a += words[0];
        b += words[1];
        c += words[2];
        hashdetail::mix(a, b, c);
        length -= 3;
        words += 3;
    }
    switch (length) {
        case 3: c += words[2]; [[fallthrough]];
        case 2: b += words[1]; [[fallthrough]];
        case 1:
            a += words[0];
            hashdetail::finalMix(a, b, c);
            break;
        default: break;
    }
    return c;
}

// A 64-bit value as two words, low word first.
inline std::uint32_t voHashUInt64(std::uint64_t value) {
    const std::uint32_t words[2] = {static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)};
    return voHashWords(words, 2);
}

// djb2 with each byte taken as a signed char, as the engine always hashed.
inline std::uint32_t voHashString(const char* text) {
    std::uint32_t hash = 5381;
    for (; *text; ++text) hash = hash * 33u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*text)));
    return hash;
}

template <class K, class Enable = void>
struct VoHashingFunctor;

// Integers are widened to 64 bits (signed ones sign-extended); pointers by address.
template <class K>
struct VoHashingFunctor<K, std::enable_if_t<std::is_integral_v<K> || std::is_enum_v<K>>> {
    std::uint32_t operator()(K key) const {
        if constexpr (std::is_enum_v<K>) {
            return voHashUInt64(static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::underlying_type_t<K>>(key))));
        } else if constexpr (std::is_signed_v<K>) {
            return voHashUInt64(static_cast<std::uint64_t>(static_cast<std::int64_t>(key)));
        } else {
            return voHashUInt64(static_cast<std::uint64_t>(key));
        }
    }
};

template <class P>
struct VoHashingFunctor<P*, std::enable_if_t<!std::is_same_v<std::remove_cv_t<P>, char>>> {
    std::uint32_t operator()(P* key) const { return voHashUInt64(reinterpret_cast<std::uintptr_t>(key)); }
};

template <>
struct VoHashingFunctor<const char*> {
    std::uint32_t operator()(const char* key) const { return voHashString(key); }
};

template <std::size_t N>
struct VoHashingFunctor<VoStringStatic<N>> {
    std::uint32_t operator()(const VoStringStatic<N>& key) const { return voHashString(key.c_str()); }
};

struct VoStringHashingFunctor {
    std::uint32_t operator()(const char* key) const { return voHashString(key); }
};

// lookup3 over the name's four words in order.
struct VoShortnameHashingFunctor {
    std::uint32_t operator()(const VoShortname& key) const {
        std::uint32_t words[4];
        std::memcpy(words, key.c_str(), sizeof words);
        return voHashWords(words, 4);
    }
};

// Strict less-than of keys: the key's own for values, strcmp for strings.
template <class K>
struct VoHashCompareFunctor {
    bool operator()(const K& a, const K& b) const { return a < b; }
};

template <>
struct VoHashCompareFunctor<const char*> {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

template <std::size_t N>
struct VoHashCompareFunctor<VoStringStatic<N>> {
    bool operator()(const VoStringStatic<N>& a, const VoStringStatic<N>& b) const {
        return std::strcmp(a.c_str(), b.c_str()) < 0;
    }
};

}  // namespace vorn
