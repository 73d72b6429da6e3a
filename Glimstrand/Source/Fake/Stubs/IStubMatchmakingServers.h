#pragma once
// Answers every operation of ISteamMatchmakingServers with zero of its type (or the
// fixed answer the service gives without a client) and does nothing else.

#include "steam/isteammatchmakingservers.h"
#include "Fake/Stubs/IFakeBase.h"

class IStubMatchmakingServers : public ISteamMatchmakingServers, public IFakeBase {
public:
    HServerListRequest RequestInternetServerList(AppId_t, MatchMakingKeyValuePair_t**, uint32, ISteamMatchmakingServerListResponse*) override { return nullptr; }
    HServerListRequest RequestLANServerList(AppId_t, ISteamMatchmakingServerListResponse*) override { return nullptr; }
    HServerListRequest RequestFriendsServerList(AppId_t, MatchMakingKeyValuePair_t**, uint32, ISteamMatchmakingServerListResponse*) override { return nullptr; }
    HServerListRequest RequestFavoritesServerList(AppId_t, MatchMakingKeyValuePair_t**, uint32, ISteamMatchmakingServerListResponse*) override { return nullptr; }
    HServerListRequest RequestHistoryServerList(AppId_t, MatchMakingKeyValuePair_t**, uint32, ISteamMatchmakingServerListResponse*) override { return nullptr; }
    HServerListRequest RequestSpectatorServerList(AppId_t, MatchMakingKeyValuePair_t**, uint32, ISteamMatchmakingServerListResponse*) override { return nullptr; }
    void ReleaseRequest(HServerListRequest) override {}
    gameserveritem_t* GetServerDetails(HServerListRequest, int) override { return nullptr; }
    void CancelQuery(HServerListRequest) override {}
    void RefreshQuery(HServerListRequest) override {}
    bool IsRefreshing(HServerListRequest) override { return false; }
    int GetServerCount(HServerListRequest) override { return 0; }
    void RefreshServer(HServerListRequest, int) override {}
    HServerQuery PingServer(uint32, uint16, ISteamMatchmakingPingResponse*) override { return -1; }
    HServerQuery PlayerDetails(uint32, uint16, ISteamMatchmakingPlayersResponse*) override { return -1; }
    HServerQuery ServerRules(uint32, uint16, ISteamMatchmakingRulesResponse*) override { return -1; }
    void CancelServerQuery(HServerQuery) override {}
};
