#pragma once
// Answers every operation of ISteamNetworking with zero of its type (or the
// fixed answer the service gives without a client) and does nothing else.

#include "steam/isteamnetworking.h"
#include "Fake/Stubs/IFakeBase.h"

class IStubNetworking : public ISteamNetworking, public IFakeBase {
public:
    bool SendP2PPacket(CSteamID, const void*, uint32, int, int) override { return false; }
    bool IsP2PPacketAvailable(uint32*, int) override { return false; }
    bool ReadP2PPacket(void*, uint32, uint32*, CSteamID*, int) override { return false; }
    bool AcceptP2PSessionWithUser(CSteamID) override { return false; }
    bool CloseP2PSessionWithUser(CSteamID) override { return false; }
    int GetSocketConnectionType(SNetSocket_t) override { return 1; }
};
