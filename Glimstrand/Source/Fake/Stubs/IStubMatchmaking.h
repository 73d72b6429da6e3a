#pragma once
// Answers every operation of ISteamMatchmaking with zero of its type (or the
// fixed answer the service gives without a client) and does nothing else.

#include "steam/isteammatchmaking.h"
#include "Fake/Stubs/IFakeBase.h"

class IStubMatchmaking : public ISteamMatchmaking, public IFakeBase {
public:
    SteamAPICall_t RequestLobbyList() override { return 0; }
    void AddRequestLobbyListStringFilter(const char*, const char*, int) override {}
    void AddRequestLobbyListNumericalFilter(const char*, int, int) override {}
    CSteamID GetLobbyByIndex(int) override { return CSteamID(); }
    SteamAPICall_t CreateLobby(int, int) override { return 0; }
    SteamAPICall_t JoinLobby(CSteamID) override { return 0; }
    void LeaveLobby(CSteamID) override {}
    bool InviteUserToLobby(CSteamID, CSteamID) override { return false; }
    int GetNumLobbyMembers(CSteamID) override { return 0; }
    CSteamID GetLobbyMemberByIndex(CSteamID, int) override { return CSteamID(); }
    const char* GetLobbyData(CSteamID, const char*) override { return ""; }
    int GetLobbyDataCount(CSteamID) override { return 0; }
    bool GetLobbyDataByIndex(CSteamID, int, char*, int, char*, int) override { return false; }
    bool DeleteLobbyData(CSteamID, const char*) override { return false; }
    bool SetLobbyData(CSteamID, const char*, const char*) override { return false; }
    const char* GetLobbyMemberData(CSteamID, CSteamID, const char*) override { return ""; }
    void SetLobbyMemberData(CSteamID, const char*, const char*) override {}
    bool SendLobbyChatMsg(CSteamID, const void*, int) override { return false; }
    int GetLobbyChatEntry(CSteamID, int, CSteamID*, void*, int, int*) override { return 0; }
    bool RequestLobbyData(CSteamID) override { return false; }
    void SetLobbyGameServer(CSteamID, uint32, uint16, CSteamID) override {}
    bool GetLobbyGameServer(CSteamID, uint32*, uint16*, CSteamID*) override { return false; }
    CSteamID GetLobbyOwner(CSteamID) override { return CSteamID(); }
};
