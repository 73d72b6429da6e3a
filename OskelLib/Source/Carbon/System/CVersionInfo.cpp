#include "Carbon/System/CVersionInfo.h"

#include <cstdio>
#include <string>

bool CVersionInfo::DecodeVersion(const CString& text, unsigned int& major, unsigned int& minor, unsigned int& patch,
                                 unsigned int& stage, unsigned int& build) {
    major = minor = patch = build = 0;
    stage = kRelease;
    // A copy: the text's conversion buffer may be reused by the next call.
    const std::string utf8 = text.GetUTF8() ? text.GetUTF8() : "";
    const char* s = utf8.c_str();

    struct Form {
        const char* format;
        unsigned int stage;
        int count;
        unsigned int* out[4];
    };
    const Form forms[] = {
        {"%u.%u.%u.%u", kRelease, 4, {&major, &minor, &patch, &build}},
        {"%u.%u.%ua%u", kAlpha, 4, {&major, &minor, &patch, &build}},
        {"%u.%u.%ub%u", kBeta, 4, {&major, &minor, &patch, &build}},
        {"%u.%u.%ud%u", kDevelopment, 4, {&major, &minor, &patch, &build}},
        {"%u.%u.%u", kRelease, 3, {&major, &minor, &patch, nullptr}},
        {"%u.%ua%u", kAlpha, 3, {&major, &minor, &build, nullptr}},
        {"%u.%ub%u", kBeta, 3, {&major, &minor, &build, nullptr}},
        {"%u.%ud%u", kDevelopment, 3, {&major, &minor, &build, nullptr}},
        {"%u.%u", kRelease, 2, {&major, &minor, nullptr, nullptr}},
    };
    for (const Form& form : forms) {
        // Each form writes straight into the outputs, so the numbers a failed
        // attempt did read stay there.
        int read = std::sscanf(s, form.format, form.out[0], form.out[1], form.out[2], form.out[3]);
        if (read == form.count) {
            stage = form.stage;
            return true;
        }
    }
    return false;
}

CVersionInfo::CVersionInfo(const CString& text) : mMajor(0), mMinor(0), mPatch(0), mStage(0), mBuild(0), mReserved(0) {
    unsigned int major, minor, patch, stage, build;
    DecodeVersion(text, major, minor, patch, stage, build);
    mMajor = static_cast<std::uint16_t>(major);
    mMinor = static_cast<std::uint16_t>(minor);
    mPatch = static_cast<std::uint16_t>(patch);
    mStage = static_cast<std::uint16_t>(stage);
    mBuild = static_cast<std::uint16_t>(build);
}

std::uint32_t CVersionInfo::GetAsNumber(bool packed) const {
    if (packed)
        return (std::uint32_t(mMajor & 0xFF) << 24) | (std::uint32_t(mMinor & 0x0F) << 20) |
               (std::uint32_t(mPatch & 0x0F) << 16) | (std::uint32_t(mStage & 0xFF) << 8) | (mBuild & 0xFF);
    return (std::uint32_t(mMajor & 0xFF) << 24) | (std::uint32_t(mMinor & 0xFF) << 16) |
           (std::uint32_t(mPatch & 0xFF) << 8) | (mBuild & 0xFF);
}
