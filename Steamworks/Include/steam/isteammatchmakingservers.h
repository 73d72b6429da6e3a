#pragma once
// Server-browser interface of the online services, in the SDK's operation order.

#include "steam/steamclientpublic.h"

class ISteamMatchmakingServerListResponse;
class ISteamMatchmakingPingResponse;
class ISteamMatchmakingPlayersResponse;
class ISteamMatchmakingRulesResponse;
struct MatchMakingKeyValuePair_t;
class gameserveritem_t;

class ISteamMatchmakingServers {
public:
    virtual HServerListRequest RequestInternetServerList(AppId_t app, MatchMakingKeyValuePair_t** filters, uint32 filterCount, ISteamMatchmakingServerListResponse* response) = 0;
    virtual HServerListRequest RequestLANServerList(AppId_t app, ISteamMatchmakingServerListResponse* response) = 0;
    virtual HServerListRequest RequestFriendsServerList(AppId_t app, MatchMakingKeyValuePair_t** filters, uint32 filterCount, ISteamMatchmakingServerListResponse* response) = 0;
    virtual HServerListRequest RequestFavoritesServerList(AppId_t app, MatchMakingKeyValuePair_t** filters, uint32 filterCount, ISteamMatchmakingServerListResponse* response) = 0;
    virtual HServerListRequest RequestHistoryServerList(AppId_t app, MatchMakingKeyValuePair_t** filters, uint32 filterCount, ISteamMatchmakingServerListResponse* response) = 0;
    virtual HServerListRequest RequestSpectatorServerList(AppId_t app, MatchMakingKeyValuePair_t** filters, uint32 filterCount, ISteamMatchmakingServerListResponse* response) = 0;
    virtual void ReleaseRequest(HServerListRequest request) = 0;
    virtual gameserveritem_t* GetServerDetails(HServerListRequest request, int server) = 0;
    virtual void CancelQuery(HServerListRequest request) = 0;
    virtual void RefreshQuery(HServerListRequest request) = 0;
    virtual bool IsRefreshing(HServerListRequest request) = 0;
    virtual int GetServerCount(HServerListRequest request) = 0;
    virtual void RefreshServer(HServerListRequest request, int server) = 0;
    virtual HServerQuery PingServer(uint32 ip, uint16 port, ISteamMatchmakingPingResponse* response) = 0;
    virtual HServerQuery PlayerDetails(uint32 ip, uint16 port, ISteamMatchmakingPlayersResponse* response) = 0;
    virtual HServerQuery ServerRules(uint32 ip, uint16 port, ISteamMatchmakingRulesResponse* response) = 0;
    virtual void CancelServerQuery(HServerQuery query) = 0;

protected:
    ~ISteamMatchmakingServers() = default;
};
