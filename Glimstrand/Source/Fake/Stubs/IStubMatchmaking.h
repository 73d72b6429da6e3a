#pragma once
// Answers every operation of ISteamMatchmaking with zero of its type (or the
// fixed answer the service gives without a client) and does nothing else.

#include "steam/isteammatchmaking.h"
#include "Fake/Stubs/IFakeBase.h"

class IStubMatchmaking : public ISteamMatchmaking, public IFakeBase {
public:
    int GetFavoriteGameCount() override { return 0; }
    bool GetFavoriteGame(int, AppId_t*, uint32*, uint16*, uint16*, uint32*, uint32*) override { return false; }
    int AddFavoriteGame(AppId_t, uint32, uint16, uint16, uint32, uint32) override { return 0; }
    bool RemoveFavoriteGame(AppId_t, uint32, uint16, uint16, uint32) override { return false; }
    SteamAPICall_t RequestLobbyList() override { return 0; }
    void AddRequestLobbyListStringFilter(const char*, const char*, int) override {}
    void AddRequestLobbyListNumericalFilter(const char*, int, int) override {}
    void AddRequestLobbyListNearValueFilter(const char*, int) override {}
    void AddRequestLobbyListFilterSlotsAvailable(int) override {}
    void AddRequestLobbyListDistanceFilter(int) override {}
    void AddRequestLobbyListResultCountFilter(int) override {}
    void AddRequestLobbyListCompatibleMembersFilter(CSteamID) override {}
    CSteamID GetLobbyByIndex(int) override { return CSteamID(); }
    SteamAPICall_t CreateLobby(int, int) override { return 0; }
    SteamAPICall_t JoinLobby(CSteamID) override { return 0; }
    void LeaveLobby(CSteamID) override {}
    bool InviteUserToLobby(CSteamID, CSteamID) override { return false; }
    int GetNumLobbyMembers(CSteamID) override { return 0; }
    CSteamID GetLobbyMemberByIndex(CSteamID, int) override { return CSteamID(); }
    const char* GetLobbyData(CSteamID, const char*) override { return ""; }
    bool SetLobbyData(CSteamID, const char*, const char*) override { return false; }
    int GetLobbyDataCount(CSteamID) override { return 0; }
    bool GetLobbyDataByIndex(CSteamID, int, char*, int, char*, int) override { return false; }
    bool DeleteLobbyData(CSteamID, const char*) override { return false; }
    const char* GetLobbyMemberData(CSteamID, CSteamID, const char*) override { return ""; }
    void SetLobbyMemberData(CSteamID, const char*, const char*) override {}
    bool SendLobbyChatMsg(CSteamID, const void*, int) override { return false; }
    int GetLobbyChatEntry(CSteamID, int, CSteamID*, void*, int, int*) override { return 0; }
    bool RequestLobbyData(CSteamID) override { return false; }
    void SetLobbyGameServer(CSteamID, uint32, uint16, CSteamID) override {}
    bool GetLobbyGameServer(CSteamID, uint32*, uint16*, CSteamID*) override { return false; }
    bool SetLobbyMemberLimit(CSteamID, int) override { return false; }
    int GetLobbyMemberLimit(CSteamID) override { return 0; }
    bool SetLobbyType(CSteamID, int) override { return false; }
    bool SetLobbyJoinable(CSteamID, bool) override { return false; }
    CSteamID GetLobbyOwner(CSteamID) override { return CSteamID(); }
    bool SetLobbyOwner(CSteamID, CSteamID) override { return false; }
    bool SetLinkedLobby(CSteamID, CSteamID) override { return false; }
};
