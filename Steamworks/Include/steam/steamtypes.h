#pragma once
// Integer types of the Steam-shaped interfaces.

#include <cstdint>

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using AppId_t = uint32;
using DepotId_t = uint32;
using SteamAPICall_t = uint64;
using HSteamPipe = int32;
using HSteamUser = int32;
using HAuthTicket = uint32;
using SNetSocket_t = uint32;
using SNetListenSocket_t = uint32;
using HServerListRequest = void*;
using HServerQuery = int;
using HHTMLBrowser = uint32;
using ScreenshotHandle = uint32;
using UGCHandle_t = uint64;
using PublishedFileId_t = uint64;
using PublishedFileUpdateHandle_t = uint64;
using UGCFileWriteStreamHandle_t = uint64;
using SteamLeaderboard_t = uint64;
using SteamLeaderboardEntries_t = uint64;
using FriendsGroupID_t = int16;
using RTime32 = uint32;

constexpr SteamAPICall_t k_uAPICallInvalid = 0;
constexpr UGCHandle_t k_UGCHandleInvalid = ~UGCHandle_t{0};
constexpr UGCFileWriteStreamHandle_t k_UGCFileStreamHandleInvalid = ~UGCFileWriteStreamHandle_t{0};
