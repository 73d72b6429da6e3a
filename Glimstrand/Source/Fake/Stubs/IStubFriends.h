#pragma once
// Answers every operation of ISteamFriends with zero of its type (or the
// fixed answer the service gives without a client) and does nothing else.

#include "steam/isteamfriends.h"
#include "Fake/Stubs/IFakeBase.h"

class IStubFriends : public ISteamFriends, public IFakeBase {
public:
    const char* GetPersonaName() override { return ""; }
    SteamAPICall_t SetPersonaName(const char*) override { return 0; }
    int GetPersonaState() override { return 0; }
    int GetFriendCount(int) override { return 0; }
    CSteamID GetFriendByIndex(int, int) override { return CSteamID(); }
    int GetFriendRelationship(CSteamID) override { return 0; }
    int GetFriendPersonaState(CSteamID) override { return 0; }
    const char* GetFriendPersonaName(CSteamID) override { return ""; }
    bool GetFriendGamePlayed(CSteamID, FriendGameInfo_t*) override { return false; }
    const char* GetFriendPersonaNameHistory(CSteamID, int) override { return ""; }
    int GetFriendSteamLevel(CSteamID) override { return 0; }
    const char* GetPlayerNickname(CSteamID) override { return ""; }
    int GetFriendsGroupCount() override { return 0; }
    FriendsGroupID_t GetFriendsGroupIDByIndex(int) override { return 0; }
    const char* GetFriendsGroupName(FriendsGroupID_t) override { return ""; }
    int GetFriendsGroupMembersCount(FriendsGroupID_t) override { return 0; }
    void GetFriendsGroupMembersList(FriendsGroupID_t, CSteamID*, int) override {}
    bool HasFriend(CSteamID, int) override { return false; }
    int GetClanCount() override { return 0; }
    CSteamID GetClanByIndex(int) override { return CSteamID(); }
    const char* GetClanName(CSteamID) override { return ""; }
    const char* GetClanTag(CSteamID) override { return ""; }
    bool GetClanActivityCounts(CSteamID, int*, int*, int*) override { return false; }
    SteamAPICall_t DownloadClanActivityCounts(CSteamID*, int) override { return 0; }
    int GetFriendCountFromSource(CSteamID) override { return 0; }
    CSteamID GetFriendFromSourceByIndex(CSteamID, int) override { return CSteamID(); }
    bool IsUserInSource(CSteamID, CSteamID) override { return false; }
    void SetInGameVoiceSpeaking(CSteamID, bool) override {}
    void ActivateGameOverlay(const char*) override {}
    void ActivateGameOverlayToUser(const char*, CSteamID) override {}
    void ActivateGameOverlayToWebPage(const char*) override {}
    void ActivateGameOverlayToStore(AppId_t, int) override {}
    void SetPlayedWith(CSteamID) override {}
    void ActivateGameOverlayInviteDialog(CSteamID) override {}
    int GetSmallFriendAvatar(CSteamID) override { return 0; }
    int GetMediumFriendAvatar(CSteamID) override { return 0; }
    int GetLargeFriendAvatar(CSteamID) override { return 0; }
    bool RequestUserInformation(CSteamID, bool) override { return false; }
    SteamAPICall_t RequestClanOfficerList(CSteamID) override { return 0; }
    CSteamID GetClanOwner(CSteamID) override { return CSteamID(); }
    int GetClanOfficerCount(CSteamID) override { return 0; }
    CSteamID GetClanOfficerByIndex(CSteamID, int) override { return CSteamID(); }
    uint32 GetUserRestrictions() override { return 0; }
    bool SetRichPresence(const char*, const char*) override { return false; }
    void ClearRichPresence() override {}
    const char* GetFriendRichPresence(CSteamID, const char*) override { return ""; }
    int GetFriendRichPresenceKeyCount(CSteamID) override { return 0; }
    const char* GetFriendRichPresenceKeyByIndex(CSteamID, int) override { return ""; }
    void RequestFriendRichPresence(CSteamID) override {}
    bool InviteUserToGame(CSteamID, const char*) override { return false; }
    int GetCoplayFriendCount() override { return 0; }
    CSteamID GetCoplayFriend(int) override { return CSteamID(); }
    int GetFriendCoplayTime(CSteamID) override { return 0; }
    AppId_t GetFriendCoplayGame(CSteamID) override { return 0; }
    SteamAPICall_t JoinClanChatRoom(CSteamID) override { return 0; }
    bool LeaveClanChatRoom(CSteamID) override { return false; }
    int GetClanChatMemberCount(CSteamID) override { return 0; }
    CSteamID GetChatMemberByIndex(CSteamID, int) override { return CSteamID(); }
    bool SendClanChatMessage(CSteamID, const char*) override { return false; }
    int GetClanChatMessage(CSteamID, int, void*, int, int*, CSteamID*) override { return 0; }
    bool IsClanChatAdmin(CSteamID, CSteamID) override { return false; }
    bool IsClanChatWindowOpenInSteam(CSteamID) override { return false; }
    bool OpenClanChatWindowInSteam(CSteamID) override { return false; }
    bool CloseClanChatWindowInSteam(CSteamID) override { return false; }
    bool SetListenForFriendsMessages(bool) override { return false; }
    bool ReplyToFriendMessage(CSteamID, const char*) override { return false; }
    int GetFriendMessage(CSteamID, int, void*, int, int*) override { return 0; }
    SteamAPICall_t GetFollowerCount(CSteamID) override { return 0; }
    SteamAPICall_t IsFollowing(CSteamID) override { return 0; }
    SteamAPICall_t EnumerateFollowingList(uint32) override { return 0; }
};
