#pragma once
// Peer networking interface of the online services: the operations the porting layer and
// the game name, in the SDK's relative order.

#include "steam/steamclientpublic.h"


class ISteamNetworking {
public:
    virtual bool SendP2PPacket(CSteamID remote, const void* data, uint32 size, int sendType, int channel) = 0;
    virtual bool IsP2PPacketAvailable(uint32* size, int channel) = 0;
    virtual bool ReadP2PPacket(void* dest, uint32 destSize, uint32* size, CSteamID* remote, int channel) = 0;
    virtual bool AcceptP2PSessionWithUser(CSteamID remote) = 0;
    virtual bool CloseP2PSessionWithUser(CSteamID remote) = 0;
    virtual int GetSocketConnectionType(SNetSocket_t socket) = 0;

protected:
    ~ISteamNetworking() = default;
};
