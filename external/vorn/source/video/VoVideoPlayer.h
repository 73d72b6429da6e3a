#pragma once
// The engine's video player as far as the game hooks into it: the event
// interface a game implements to hear about a video's life and about the
// times the player needs the disc for itself.

namespace vorn {

class VoVideoPlayer {
public:
    class PlaybackEventHandler {
    public:
        virtual ~PlaybackEventHandler() = default;
        virtual void onOpening() = 0;
        virtual void onOpened() = 0;
        virtual void onClosing() = 0;
        // Gives the number of videos still opening or open.
        virtual unsigned int onClosed() = 0;
        virtual void onPlay() = 0;
        virtual void onStopped() = 0;
        virtual void onSuspendGameIO() = 0;
        virtual void onResumeGameIO() = 0;
    };
};

}  // namespace vorn
