#pragma once
// Matchmaking (lobby) interface of the online services, in the SDK's operation order.

#include "steam/steamclientpublic.h"


class ISteamMatchmaking {
public:
    virtual int GetFavoriteGameCount() = 0;
    virtual bool GetFavoriteGame(int game, AppId_t* app, uint32* ip, uint16* connectionPort, uint16* queryPort, uint32* flags, uint32* lastPlayed) = 0;
    virtual int AddFavoriteGame(AppId_t app, uint32 ip, uint16 connectionPort, uint16 queryPort, uint32 flags, uint32 lastPlayed) = 0;
    virtual bool RemoveFavoriteGame(AppId_t app, uint32 ip, uint16 connectionPort, uint16 queryPort, uint32 flags) = 0;
    virtual SteamAPICall_t RequestLobbyList() = 0;
    virtual void AddRequestLobbyListStringFilter(const char* key, const char* value, int comparison) = 0;
    virtual void AddRequestLobbyListNumericalFilter(const char* key, int value, int comparison) = 0;
    virtual void AddRequestLobbyListNearValueFilter(const char* key, int value) = 0;
    virtual void AddRequestLobbyListFilterSlotsAvailable(int slots) = 0;
    virtual void AddRequestLobbyListDistanceFilter(int distance) = 0;
    virtual void AddRequestLobbyListResultCountFilter(int count) = 0;
    virtual void AddRequestLobbyListCompatibleMembersFilter(CSteamID lobby) = 0;
    virtual CSteamID GetLobbyByIndex(int index) = 0;
    virtual SteamAPICall_t CreateLobby(int lobbyType, int maxMembers) = 0;
    virtual SteamAPICall_t JoinLobby(CSteamID lobby) = 0;
    virtual void LeaveLobby(CSteamID lobby) = 0;
    virtual bool InviteUserToLobby(CSteamID lobby, CSteamID invitee) = 0;
    virtual int GetNumLobbyMembers(CSteamID lobby) = 0;
    virtual CSteamID GetLobbyMemberByIndex(CSteamID lobby, int member) = 0;
    virtual const char* GetLobbyData(CSteamID lobby, const char* key) = 0;
    virtual bool SetLobbyData(CSteamID lobby, const char* key, const char* value) = 0;
    virtual int GetLobbyDataCount(CSteamID lobby) = 0;
    virtual bool GetLobbyDataByIndex(CSteamID lobby, int index, char* key, int keySize, char* value, int valueSize) = 0;
    virtual bool DeleteLobbyData(CSteamID lobby, const char* key) = 0;
    virtual const char* GetLobbyMemberData(CSteamID lobby, CSteamID user, const char* key) = 0;
    virtual void SetLobbyMemberData(CSteamID lobby, const char* key, const char* value) = 0;
    virtual bool SendLobbyChatMsg(CSteamID lobby, const void* body, int size) = 0;
    virtual int GetLobbyChatEntry(CSteamID lobby, int message, CSteamID* user, void* data, int size, int* type) = 0;
    virtual bool RequestLobbyData(CSteamID lobby) = 0;
    virtual void SetLobbyGameServer(CSteamID lobby, uint32 ip, uint16 port, CSteamID server) = 0;
    virtual bool GetLobbyGameServer(CSteamID lobby, uint32* ip, uint16* port, CSteamID* server) = 0;
    virtual bool SetLobbyMemberLimit(CSteamID lobby, int maxMembers) = 0;
    virtual int GetLobbyMemberLimit(CSteamID lobby) = 0;
    virtual bool SetLobbyType(CSteamID lobby, int lobbyType) = 0;
    virtual bool SetLobbyJoinable(CSteamID lobby, bool joinable) = 0;
    virtual CSteamID GetLobbyOwner(CSteamID lobby) = 0;
    virtual bool SetLobbyOwner(CSteamID lobby, CSteamID owner) = 0;
    virtual bool SetLinkedLobby(CSteamID lobby, CSteamID dependent) = 0;

protected:
    ~ISteamMatchmaking() = default;
};
