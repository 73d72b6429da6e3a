#pragma once
// A static guard that deletes a lazily made singleton at process exit and
// clears the pointer that held it.

template <class T>
struct COskelDestructionGuardDefault {
    static void Destroy(T* object) { delete object; }
};

template <class T, class Policy = COskelDestructionGuardDefault<T>>
class COskelDestructionGuard {
public:
    explicit COskelDestructionGuard(T** singleton) : mSingleton(singleton) {}
    ~COskelDestructionGuard() {
        if (mSingleton && *mSingleton) {
            Policy::Destroy(*mSingleton);
            *mSingleton = nullptr;
        }
    }
    COskelDestructionGuard(const COskelDestructionGuard&) = delete;
    COskelDestructionGuard& operator=(const COskelDestructionGuard&) = delete;

private:
    T** mSingleton;
};
