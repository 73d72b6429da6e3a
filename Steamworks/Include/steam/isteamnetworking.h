#pragma once
// Peer networking interface of the online services, in the SDK's operation order.

#include "steam/steamclientpublic.h"

struct P2PSessionState_t;

class ISteamNetworking {
public:
    virtual bool SendP2PPacket(CSteamID remote, const void* data, uint32 size, int sendType, int channel) = 0;
    virtual bool IsP2PPacketAvailable(uint32* size, int channel) = 0;
    virtual bool ReadP2PPacket(void* dest, uint32 destSize, uint32* size, CSteamID* remote, int channel) = 0;
    virtual bool AcceptP2PSessionWithUser(CSteamID remote) = 0;
    virtual bool CloseP2PSessionWithUser(CSteamID remote) = 0;
    virtual bool CloseP2PChannelWithUser(CSteamID remote, int channel) = 0;
    virtual bool GetP2PSessionState(CSteamID remote, P2PSessionState_t* state) = 0;
    virtual bool AllowP2PPacketRelay(bool allow) = 0;
    virtual SNetListenSocket_t CreateListenSocket(int virtualPort, uint32 ip, uint16 port, bool allowRelay) = 0;
    virtual SNetSocket_t CreateP2PConnectionSocket(CSteamID target, int virtualPort, int timeoutSeconds, bool allowRelay) = 0;
    virtual SNetSocket_t CreateConnectionSocket(uint32 ip, uint16 port, int timeoutSeconds) = 0;
    virtual bool DestroySocket(SNetSocket_t socket, bool notifyRemoteEnd) = 0;
    virtual bool DestroyListenSocket(SNetListenSocket_t socket, bool notifyRemoteEnd) = 0;
    virtual bool SendDataOnSocket(SNetSocket_t socket, void* data, uint32 size, bool reliable) = 0;
    virtual bool IsDataAvailableOnSocket(SNetSocket_t socket, uint32* size) = 0;
    virtual bool RetrieveDataFromSocket(SNetSocket_t socket, void* dest, uint32 destSize, uint32* size) = 0;
    virtual bool IsDataAvailable(SNetListenSocket_t socket, uint32* size, SNetSocket_t* from) = 0;
    virtual bool RetrieveData(SNetListenSocket_t socket, void* dest, uint32 destSize, uint32* size, SNetSocket_t* from) = 0;
    virtual bool GetSocketInfo(SNetSocket_t socket, CSteamID* remote, int* status, uint32* ipRemote, uint16* portRemote) = 0;
    virtual bool GetListenSocketInfo(SNetListenSocket_t socket, uint32* ip, uint16* port) = 0;
    virtual int GetSocketConnectionType(SNetSocket_t socket) = 0;
    virtual int GetMaxPacketSize(SNetSocket_t socket) = 0;

protected:
    ~ISteamNetworking() = default;
};
