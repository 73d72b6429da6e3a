#pragma once
// Answers every operation of ISteamFriends with zero of its type (or the
// fixed answer the service gives without a client) and does nothing else.

#include "steam/isteamfriends.h"
#include "Fake/Stubs/IFakeBase.h"

class IStubFriends : public ISteamFriends, public IFakeBase {
public:
    const char* GetPersonaName() override { return ""; }
    int GetFriendCount(int) override { return 0; }
    CSteamID GetFriendByIndex(int, int) override { return CSteamID(); }
    int GetPersonaState() override { return 0; }
    int GetFriendRelationship(CSteamID) override { return 0; }
    const char* GetFriendPersonaName(CSteamID) override { return ""; }
    const char* GetFriendPersonaNameHistory(CSteamID, int) override { return ""; }
    const char* GetPlayerNickname(CSteamID) override { return ""; }
    const char* GetFriendsGroupName(FriendsGroupID_t) override { return ""; }
    const char* GetClanName(CSteamID) override { return ""; }
    const char* GetClanTag(CSteamID) override { return ""; }
    bool GetClanActivityCounts(CSteamID, int*, int*, int*) override { return false; }
    SteamAPICall_t DownloadClanActivityCounts(CSteamID*, int) override { return 0; }
    void ActivateGameOverlay(const char*) override {}
    void ActivateGameOverlayToUser(const char*, CSteamID) override {}
    void ActivateGameOverlayToWebPage(const char*) override {}
    void ActivateGameOverlayInviteDialog(CSteamID) override {}
    bool RequestUserInformation(CSteamID, bool) override { return false; }
    const char* GetFriendRichPresence(CSteamID, const char*) override { return ""; }
    const char* GetFriendRichPresenceKeyByIndex(CSteamID, int) override { return ""; }
    SteamAPICall_t JoinClanChatRoom(CSteamID) override { return 0; }
    bool LeaveClanChatRoom(CSteamID) override { return false; }
    int GetClanChatMemberCount(CSteamID) override { return 0; }
    CSteamID GetChatMemberByIndex(CSteamID, int) override { return CSteamID(); }
    bool SendClanChatMessage(CSteamID, const char*) override { return false; }
    int GetClanChatMessage(CSteamID, int, void*, int, int*, CSteamID*) override { return 0; }
};
