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
    bool CloseP2PChannelWithUser(CSteamID, int) override { return false; }
    bool GetP2PSessionState(CSteamID, P2PSessionState_t*) override { return false; }
    bool AllowP2PPacketRelay(bool) override { return false; }
    SNetListenSocket_t CreateListenSocket(int, uint32, uint16, bool) override { return 0; }
    SNetSocket_t CreateP2PConnectionSocket(CSteamID, int, int, bool) override { return 0; }
    SNetSocket_t CreateConnectionSocket(uint32, uint16, int) override { return 0; }
    bool DestroySocket(SNetSocket_t, bool) override { return false; }
    bool DestroyListenSocket(SNetListenSocket_t, bool) override { return false; }
    bool SendDataOnSocket(SNetSocket_t, void*, uint32, bool) override { return false; }
    bool IsDataAvailableOnSocket(SNetSocket_t, uint32*) override { return false; }
    bool RetrieveDataFromSocket(SNetSocket_t, void*, uint32, uint32*) override { return false; }
    bool IsDataAvailable(SNetListenSocket_t, uint32*, SNetSocket_t*) override { return false; }
    bool RetrieveData(SNetListenSocket_t, void*, uint32, uint32*, SNetSocket_t*) override { return false; }
    bool GetSocketInfo(SNetSocket_t, CSteamID*, int*, uint32*, uint16*) override { return false; }
    bool GetListenSocketInfo(SNetListenSocket_t, uint32*, uint16*) override { return false; }
    int GetSocketConnectionType(SNetSocket_t) override { return 1; }
    int GetMaxPacketSize(SNetSocket_t) override { return 0; }
};
