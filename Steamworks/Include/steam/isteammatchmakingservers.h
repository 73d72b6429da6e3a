#pragma once
// Server-browser interface of the online services: the operations the porting layer and
// the game name, in the SDK's relative order.

#include "steam/steamclientpublic.h"

class ISteamMatchmakingServerListResponse;
class ISteamMatchmakingPingResponse;
class ISteamMatchmakingPlayersResponse;
class ISteamMatchmakingRulesResponse;
struct MatchMakingKeyValuePair_t;

class ISteamMatchmakingServers {
public:
    virtual HServerListRequest RequestInternetServerList(AppId_t app, MatchMakingKeyValuePair_t** filters, uint32 filterCount, ISteamMatchmakingServerListResponse* response) = 0;
    virtual HServerListRequest RequestLANServerList(AppId_t app, ISteamMatchmakingServerListResponse* response) = 0;
    virtual void ReleaseRequest(HServerListRequest request) = 0;
    virtual void RefreshQuery(HServerListRequest request) = 0;
    virtual bool IsRefreshing(HServerListRequest request) = 0;
    virtual int GetServerCount(HServerListRequest request) = 0;
    virtual HServerQuery PingServer(uint32 ip, uint16 port, ISteamMatchmakingPingResponse* response) = 0;
    virtual HServerQuery PlayerDetails(uint32 ip, uint16 port, ISteamMatchmakingPlayersResponse* response) = 0;
    virtual HServerQuery ServerRules(uint32 ip, uint16 port, ISteamMatchmakingRulesResponse* response) = 0;
    virtual void CancelServerQuery(HServerQuery query) = 0;

protected:
    ~ISteamMatchmakingServers() = default;
};
