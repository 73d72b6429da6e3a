#pragma once
// Answers every operation of ISteamMatchmaking with zero of its type (or the
// fixed answer the service gives without a client) and does nothing else.

#include "steam/isteammatchmaking.h"
#include "Fake/Stubs/IFakeBase.h"

class IStubMatchmaking : public ISteamMatchmaking, public IFakeBase {
public:
    SteamAPICall_t RequestLobbyList() override { return 0; }
    SteamAPICall_t CreateLobby(int, int) override { return 0; }
    SteamAPICall_t JoinLobby(CSteamID) override { return 0; }
    void LeaveLobby(CSteamID) override {}
    bool InviteUserToLobby(CSteamID, CSteamID) override { return false; }
    int GetNumLobbyMembers(CSteamID) override { return 0; }
    CSteamID GetLobbyMemberByIndex(CSteamID, int) override { return CSteamID(); }
    const char* GetLobbyData(CSteamID, const char*) override { return ""; }
    bool SetLobbyData(CSteamID, const char*, const char*) override { return false; }
    const char* GetLobbyMemberData(CSteamID, CSteamID, const char*) override { return ""; }
    bool RequestLobbyData(CSteamID) override { return false; }
    CSteamID GetLobbyOwner(CSteamID) override { return CSteamID(); }
};
