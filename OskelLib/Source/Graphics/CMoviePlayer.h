#pragma once
// The movie players' pause-all, used by the application's pause.

class CMoviePlayer {
public:
    static void PauseAllPlayers();   // CAVFMovie::PauseAll
    static void ResumeAllPlayers();  // CAVFMovie::ResumePausedWithPauseAll
};
