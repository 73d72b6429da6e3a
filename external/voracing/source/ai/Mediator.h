#pragma once
// The AI mediator: the AI drivers of the race by vehicle. No AI driver is
// made in this build: every look-up answers null.

namespace voRacing::ai {

class Driver;

class Mediator {
public:
    Driver* getDriverFromVehicleID(int) const { return nullptr; }
    int getDriverCount() const { return 0; }
};

}  // namespace voRacing::ai
