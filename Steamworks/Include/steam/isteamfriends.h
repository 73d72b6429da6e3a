#pragma once
// Friends interface of the online services: the operations the porting layer and
// the game name, in the SDK's relative order.

#include "steam/steamclientpublic.h"


class ISteamFriends {
public:
    virtual const char* GetPersonaName() = 0;
    virtual int GetFriendCount(int friendFlags) = 0;
    virtual CSteamID GetFriendByIndex(int index, int friendFlags) = 0;
    virtual int GetPersonaState() = 0;
    virtual int GetFriendRelationship(CSteamID user) = 0;
    virtual const char* GetFriendPersonaName(CSteamID user) = 0;
    virtual const char* GetFriendPersonaNameHistory(CSteamID user, int index) = 0;
    virtual const char* GetPlayerNickname(CSteamID user) = 0;
    virtual const char* GetFriendsGroupName(FriendsGroupID_t group) = 0;
    virtual const char* GetClanName(CSteamID clan) = 0;
    virtual const char* GetClanTag(CSteamID clan) = 0;
    virtual bool GetClanActivityCounts(CSteamID clan, int* online, int* inGame, int* chatting) = 0;
    virtual SteamAPICall_t DownloadClanActivityCounts(CSteamID* clans, int count) = 0;
    virtual void ActivateGameOverlay(const char* dialog) = 0;
    virtual void ActivateGameOverlayToUser(const char* dialog, CSteamID user) = 0;
    virtual void ActivateGameOverlayToWebPage(const char* url) = 0;
    virtual void ActivateGameOverlayInviteDialog(CSteamID lobby) = 0;
    virtual bool RequestUserInformation(CSteamID user, bool nameOnly) = 0;
    virtual const char* GetFriendRichPresence(CSteamID user, const char* key) = 0;
    virtual const char* GetFriendRichPresenceKeyByIndex(CSteamID user, int index) = 0;
    virtual SteamAPICall_t JoinClanChatRoom(CSteamID clan) = 0;
    virtual bool LeaveClanChatRoom(CSteamID clan) = 0;
    virtual int GetClanChatMemberCount(CSteamID clan) = 0;
    virtual CSteamID GetChatMemberByIndex(CSteamID clan, int index) = 0;
    virtual bool SendClanChatMessage(CSteamID clan, const char* text) = 0;
    virtual int GetClanChatMessage(CSteamID clan, int message, void* text, int textSize, int* type, CSteamID* chatter) = 0;

protected:
    ~ISteamFriends() = default;
};
