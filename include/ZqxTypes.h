/// @file
/// Enumerations and small records shared by the trader, its adapters and the host.
#pragma once

#include <cstddef>
#include <cstdint>

/// Back-end platform of an account.
enum ZQX_PLATFORM : int32_t {
    ZQX_PLATFORM_SFITF = 0,
    ZQX_PLATFORM_JSDF = 1,
    ZQX_PLATFORM_HSF = 2,
    ZQX_PLATFORM_DDF = 3,
    ZQX_PLATFORM_JSD2F = 4,
    ZQX_PLATFORM_HS2F = 5,
    ZQX_PLATFORM_STDS = 36,
    ZQX_PLATFORM_STDQ = 37,
    ZQX_PLATFORM_STDRZRQ = 38,
};

/// Network kind of the account's connection; stored for the adapter, never read by the library.
enum ZQX_NETWORKTYPE : int32_t {
    ZQX_NETWORK_DEFAULT = 0,
    ZQX_NETWORK_TELECOM = 1,
    ZQX_NETWORK_UNICOM = 2,
};

/// Login status. Only ZQX_LOGIN_COMPLETED has a meaning to the library; the other values are the
/// adapter's.
enum ZQX_LOGIN_PROMPT : int32_t {
    ZQX_LOGIN_NONE = 0,
    ZQX_LOGIN_COMPLETED = 22,
};

/// Capability bits given to the trader's constructor.
enum : uint32_t {
    ZQX_CAP_QUOTE = 0x1,
    ZQX_CAP_BALANCED_QUOTE = 0x2,
    ZQX_CAP_GATE = 0x4,
    ZQX_CAP_UDP_QUOTE = 0x8,
    ZQX_CAP_TRADE_PARAM = 0x1000,
    ZQX_CAP_MARGIN_RATE = 0x2000,
    ZQX_CAP_POSITION_DETAIL = 0x4000,
    ZQX_CAP_LOCAL_CALC = 0x7000,
};

/// Platform and account identifier: the head of the trader and of every task.
struct CAccountInfo {
    /// The platform (back-end family) of the account.
    ZQX_PLATFORM Platform;
    /// The account identifier, GBK, NUL-terminated.
    char AccountID[32];
};
static_assert(sizeof(CAccountInfo) == 36, "CAccountInfo layout");

/// Outcome of every callback: a code and a GBK message.
/// Result code of the book's entry points: 0 success, otherwise the error's number.
typedef int32_t ZQX_ERRCODE;

/// The outcome given to every callback: a code and a message.
struct CZqxError {
    /// 0 success; 1 not supported; 3 no trade server or wrong password; 8 login refused; 11 command
    /// not supported; 13 no such pending order; 14 network or protocol failure; 35, 36, 37 opening
    /// limits.
    int32_t ErrorCode;
    /// The message, GBK, NUL-terminated.
    char ErrorMsg[1024];
};
static_assert(sizeof(CZqxError) == 1028, "CZqxError layout");

/// Four one-character trade parameters; "4", "2", "2", "2" by default.
struct CZqxTradeParams {
    char MarginPriceType;  ///< which price the margin of open orders and details is taken from
    /// Second trade parameter (default "2").
    char Param2;
    /// Third trade parameter (default "2").
    char Param3;
    /// The risk-calculation type (default "2").
    char RiskType;
};
static_assert(sizeof(CZqxTradeParams) == 4, "CZqxTradeParams layout");

/// The host's options record. The library reads only the named fields; the reserved stretches
/// belong to the host and keep the named fields at the offsets the host's record has.
struct CZqxOptions {
    /// The host's own; not read by the library.
    char HostReserved1[92];
    /// Value given to ValidDate of a stop entry that the position update composes.
    int32_t StopValidDate;
    /// The host's own; not read by the library.
    char HostReserved2[28];
    /// Maximum lots opened today; 0 or less = no limit.
    int32_t MaxOpenVolume;
    /// Maximum number of opening orders today; 0 or less = no limit.
    int32_t MaxOpenCount;
    /// The host's own; not read by the library.
    char HostReserved3[4];
    /// Nonzero: count only orders on CFFEX.
    int32_t CffexOnly;
    /// The host's own; not read by the library.
    char HostReserved4[4];
    /// Maximum loss of the day in percent of PreBalance; 0 or less = no limit.
    double MaxLossPercent;
    /// Maximum margin in percent of Balance; 0 or less = no limit.
    double MaxMarginPercent;
    /// Nonzero: play order sounds.
    int32_t SoundOn;
    /// Sound file for an accepted order.
    char SoundAccepted[520];
    /// Sound file for a cancelled order.
    char SoundCanceled[520];
    /// Sound file for a new fill; the record's fields after it are not read.
    char SoundTraded[520];
};
static_assert(offsetof(CZqxOptions, StopValidDate) == 92, "CZqxOptions layout");
static_assert(offsetof(CZqxOptions, MaxOpenVolume) == 124, "CZqxOptions layout");
static_assert(offsetof(CZqxOptions, MaxOpenCount) == 128, "CZqxOptions layout");
static_assert(offsetof(CZqxOptions, CffexOnly) == 136, "CZqxOptions layout");
static_assert(offsetof(CZqxOptions, MaxLossPercent) == 144, "CZqxOptions layout");
static_assert(offsetof(CZqxOptions, MaxMarginPercent) == 152, "CZqxOptions layout");
static_assert(offsetof(CZqxOptions, SoundOn) == 160, "CZqxOptions layout");
static_assert(offsetof(CZqxOptions, SoundAccepted) == 164, "CZqxOptions layout");
static_assert(offsetof(CZqxOptions, SoundCanceled) == 684, "CZqxOptions layout");
static_assert(offsetof(CZqxOptions, SoundTraded) == 1204, "CZqxOptions layout");

/// The connection's DES key schedule; an OpenSSL key schedule inside, opaque to hosts.
struct ZqxDesKey {
    /// The key schedule, as OpenSSL lays it out.
    alignas(8) unsigned char bytes[128];
};
