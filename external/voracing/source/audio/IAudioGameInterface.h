#pragma once
// What the racing audio asks of the game (career, race state, players).
// The game's implementation answers from its game resource.

namespace voRacing {

class IAudioGameInterface {
public:
    virtual ~IAudioGameInterface() = default;
};

}  // namespace voRacing
