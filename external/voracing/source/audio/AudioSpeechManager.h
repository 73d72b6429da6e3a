#pragma once
// Race speech (engineer, commentary, announcer) of the racing audio. No
// speech bank is loaded in this build: nothing is said.

namespace voRacing {

class AudioSpeechManager {
public:
    bool isSpeaking() const { return false; }
};

}  // namespace voRacing
