#pragma once
// Abstract audio output: subclasses supply interleaved 32-bit float frames
// through Render. Every live renderer is registered so that the application's
// pause can stop all sound at once and restart exactly what it stopped.
//
// The output device graph is not attached yet: starting and stopping change
// the renderer's state only, and rate and channel count stay as constructed.

#include <cstdint>

#include "Dizi/NMutex.h"

class CAudioRenderer {
public:
    // 0 for either means the output device's value once a device is attached.
    CAudioRenderer(int framesPerSecond, int channelCount);
    virtual ~CAudioRenderer();

    CAudioRenderer(const CAudioRenderer&) = delete;
    CAudioRenderer& operator=(const CAudioRenderer&) = delete;

    // While all renderers are paused this only marks the renderer for restart.
    void StartRendering();
    // Stops and forgets any pause-all mark: a renderer stopped during the
    // pause stays stopped at resume.
    void StopRendering();

    // Stop every running renderer and remember which; restart exactly those.
    static void PauseAll();
    static void ResumePausedWithPauseAll();

    std::uint32_t GetFramesPerSecond() const { return mFramesPerSecond; }
    std::uint32_t GetChannelCount() const { return mChannelCount; }
    std::uint32_t GetMaximumBufferSizeInFrames() const { return mMaximumBufferSize; }
    std::uint64_t GetGlitchesSinceCreation() const { return mGlitchesSinceCreation; }

    bool IsRendering() const;
    bool IsPausedByPauseAll() const;
    static bool AreAllPaused();

    // Called on the audio thread only; must fill all `frames` frames.
    virtual void Render(unsigned long frames, float* buffer) = 0;

private:
    bool StartRenderingInternal();
    bool StopRenderingInternal();

    std::uint32_t mMaximumBufferSize = 0;
    std::uint32_t mFramesPerSecond;
    std::uint32_t mChannelCount;
    std::uint64_t mGlitchesSinceCreation = 0;
    bool mStopped = true;
    bool mPausedByPauseAll = false;
    mutable NMutex mInstanceLock;
};
