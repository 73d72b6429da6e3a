#pragma once
// The software mixer behind the DirectSound emulation's mixer mode. It keeps
// channel play flags and, for the application's pause, a saved copy of them.
// The 3D listener and channel parameters come with the DirectSound emulation.

#include <list>
#include <vector>

class CSoundMixer {
public:
    // The arguments (channel limit, primary rate, ..., lazy allocation) are
    // not used: a new mixer has no channels.
    CSoundMixer(unsigned channelLimit, unsigned primaryRate, bool, unsigned, bool lazyChannels);

    unsigned GetChannelCount() const { return mChannelCount; }

    // Walk the class-wide mixer list: pausing saves each mixer's channel play
    // flags, resuming changes nothing. Both return 0.
    static int PauseAllMixers();
    static int ResumeAllMixers();

    static std::list<CSoundMixer*> mMixers;  // no mixer is ever added

private:
    unsigned mChannelCount = 0;
    std::vector<unsigned char> mChannelPlayFlags;
    std::vector<unsigned char> mSavedPlayFlags;
};
