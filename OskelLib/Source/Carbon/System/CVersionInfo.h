#pragma once
// A version text such as "1.2.3b4" read into its parts and packed into one
// number. Stages are those of the classic Mac version record.

#include <cstdint>

#include "Carbon/Text/CString.h"

class CVersionInfo {
public:
    enum Stage : unsigned int {
        kDevelopment = 32,  // "d"
        kAlpha = 64,        // "a"
        kBeta = 96,         // "b"
        kRelease = 128,
    };

    // Tries the accepted forms in order ("%u.%u.%u.%u", "%u.%u.%ua%u", ...
    // "%u.%u"); true when one reads all its numbers. The outputs start at 0
    // (stage 128); numbers read by failed attempts stay in them.
    static bool DecodeVersion(const CString& text, unsigned int& major, unsigned int& minor, unsigned int& patch,
                              unsigned int& stage, unsigned int& build);

    explicit CVersionInfo(const CString& text);

    // packed true: the classic Mac number (major 8 bits, minor and patch 4
    // bits each, stage, build); false: major, minor, patch, build 8 bits each.
    std::uint32_t GetAsNumber(bool packed) const;

    std::uint16_t mMajor;
    std::uint16_t mMinor;
    std::uint16_t mPatch;
    std::uint16_t mStage;
    std::uint16_t mBuild;
    std::uint16_t mReserved;
    CString mText;  // left empty
};
