#include "Carbon/Sound/CSoundMixer.h"

std::list<CSoundMixer*> CSoundMixer::mMixers;

CSoundMixer::CSoundMixer(unsigned, unsigned, bool, unsigned, bool) {}

int CSoundMixer::PauseAllMixers() {
    for (CSoundMixer* mixer : mMixers) mixer->mSavedPlayFlags = mixer->mChannelPlayFlags;
    return 0;
}

int CSoundMixer::ResumeAllMixers() {
    for ([[maybe_unused]] CSoundMixer* mixer : mMixers) {
    }
    return 0;
}
