#pragma once
// Friends interface of the online services, in the SDK's operation order.

#include "steam/steamclientpublic.h"

struct FriendGameInfo_t;

class ISteamFriends {
public:
    virtual const char* GetPersonaName() = 0;
    virtual SteamAPICall_t SetPersonaName(const char* name) = 0;
    virtual int GetPersonaState() = 0;
    virtual int GetFriendCount(int friendFlags) = 0;
    virtual CSteamID GetFriendByIndex(int index, int friendFlags) = 0;
    virtual int GetFriendRelationship(CSteamID user) = 0;
    virtual int GetFriendPersonaState(CSteamID user) = 0;
    virtual const char* GetFriendPersonaName(CSteamID user) = 0;
    virtual bool GetFriendGamePlayed(CSteamID user, FriendGameInfo_t* game) = 0;
    virtual const char* GetFriendPersonaNameHistory(CSteamID user, int index) = 0;
    virtual int GetFriendSteamLevel(CSteamID user) = 0;
    virtual const char* GetPlayerNickname(CSteamID user) = 0;
    virtual int GetFriendsGroupCount() = 0;
    virtual FriendsGroupID_t GetFriendsGroupIDByIndex(int index) = 0;
    virtual const char* GetFriendsGroupName(FriendsGroupID_t group) = 0;
    virtual int GetFriendsGroupMembersCount(FriendsGroupID_t group) = 0;
    virtual void GetFriendsGroupMembersList(FriendsGroupID_t group, CSteamID* members, int count) = 0;
    virtual bool HasFriend(CSteamID user, int friendFlags) = 0;
    virtual int GetClanCount() = 0;
    virtual CSteamID GetClanByIndex(int index) = 0;
    virtual const char* GetClanName(CSteamID clan) = 0;
    virtual const char* GetClanTag(CSteamID clan) = 0;
    virtual bool GetClanActivityCounts(CSteamID clan, int* online, int* inGame, int* chatting) = 0;
    virtual SteamAPICall_t DownloadClanActivityCounts(CSteamID* clans, int count) = 0;
    virtual int GetFriendCountFromSource(CSteamID source) = 0;
    virtual CSteamID GetFriendFromSourceByIndex(CSteamID source, int index) = 0;
    virtual bool IsUserInSource(CSteamID user, CSteamID source) = 0;
    virtual void SetInGameVoiceSpeaking(CSteamID user, bool speaking) = 0;
    virtual void ActivateGameOverlay(const char* dialog) = 0;
    virtual void ActivateGameOverlayToUser(const char* dialog, CSteamID user) = 0;
    virtual void ActivateGameOverlayToWebPage(const char* url) = 0;
    virtual void ActivateGameOverlayToStore(AppId_t app, int flag) = 0;
    virtual void SetPlayedWith(CSteamID user) = 0;
    virtual void ActivateGameOverlayInviteDialog(CSteamID lobby) = 0;
    virtual int GetSmallFriendAvatar(CSteamID user) = 0;
    virtual int GetMediumFriendAvatar(CSteamID user) = 0;
    virtual int GetLargeFriendAvatar(CSteamID user) = 0;
    virtual bool RequestUserInformation(CSteamID user, bool nameOnly) = 0;
    virtual SteamAPICall_t RequestClanOfficerList(CSteamID clan) = 0;
    virtual CSteamID GetClanOwner(CSteamID clan) = 0;
    virtual int GetClanOfficerCount(CSteamID clan) = 0;
    virtual CSteamID GetClanOfficerByIndex(CSteamID clan, int index) = 0;
    virtual uint32 GetUserRestrictions() = 0;
    virtual bool SetRichPresence(const char* key, const char* value) = 0;
    virtual void ClearRichPresence() = 0;
    virtual const char* GetFriendRichPresence(CSteamID user, const char* key) = 0;
    virtual int GetFriendRichPresenceKeyCount(CSteamID user) = 0;
    virtual const char* GetFriendRichPresenceKeyByIndex(CSteamID user, int index) = 0;
    virtual void RequestFriendRichPresence(CSteamID user) = 0;
    virtual bool InviteUserToGame(CSteamID user, const char* connectString) = 0;
    virtual int GetCoplayFriendCount() = 0;
    virtual CSteamID GetCoplayFriend(int index) = 0;
    virtual int GetFriendCoplayTime(CSteamID user) = 0;
    virtual AppId_t GetFriendCoplayGame(CSteamID user) = 0;
    virtual SteamAPICall_t JoinClanChatRoom(CSteamID clan) = 0;
    virtual bool LeaveClanChatRoom(CSteamID clan) = 0;
    virtual int GetClanChatMemberCount(CSteamID clan) = 0;
    virtual CSteamID GetChatMemberByIndex(CSteamID clan, int index) = 0;
    virtual bool SendClanChatMessage(CSteamID clan, const char* text) = 0;
    virtual int GetClanChatMessage(CSteamID clan, int message, void* text, int textSize, int* type, CSteamID* chatter) = 0;
    virtual bool IsClanChatAdmin(CSteamID clan, CSteamID user) = 0;
    virtual bool IsClanChatWindowOpenInSteam(CSteamID clan) = 0;
    virtual bool OpenClanChatWindowInSteam(CSteamID clan) = 0;
    virtual bool CloseClanChatWindowInSteam(CSteamID clan) = 0;
    virtual bool SetListenForFriendsMessages(bool interceptEnabled) = 0;
    virtual bool ReplyToFriendMessage(CSteamID user, const char* message) = 0;
    virtual int GetFriendMessage(CSteamID user, int message, void* data, int size, int* type) = 0;
    virtual SteamAPICall_t GetFollowerCount(CSteamID user) = 0;
    virtual SteamAPICall_t IsFollowing(CSteamID user) = 0;
    virtual SteamAPICall_t EnumerateFollowingList(uint32 start) = 0;

protected:
    ~ISteamFriends() = default;
};
