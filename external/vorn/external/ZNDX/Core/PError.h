#pragma once
// Where the program wants the scene graph's error reports to go; null sends
// them nowhere.

namespace ZNDX {

struct PError {
    using UserCallback = void (*)(const char* text, const char* file, unsigned line);
    static UserCallback s_userCallback;
};

}  // namespace ZNDX
