#pragma once
// Controls the system's music player beside the game (pausing the user's
// music while the game plays its own). This system offers no music player
// to control, so the player is silent: it holds nothing and does nothing.

class COskelMusicPlayer {
public:
    COskelMusicPlayer() = default;
    COskelMusicPlayer(const COskelMusicPlayer&) = delete;
    COskelMusicPlayer& operator=(const COskelMusicPlayer&) = delete;
};
