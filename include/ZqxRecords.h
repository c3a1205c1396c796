// The book's records, shared by value with adapters and the host. Field order and widths are
// part of the interface (and, for the order image and the stop entry, file formats), so the
// layouts are pinned below. Every text is a NUL-terminated GBK string in its fixed array.
//
// Character codes: Direction '0' buy/long, '1' sell/short; OffsetFlag '0' open, '1' close,
// '2' close today; HedgeFlag '1' speculation, '2' arbitrage, '3' hedge; OrderStatus '1' working,
// '2' partly traded, '3' fully traded, '4' cancelled, '5' treated like '4' when prices are
// merged, '6' cancel sent with nothing traded, '7' cancel sent after partial trading, 'p' a local
// pending order; PositionDate 0 whole, 1 before today, 2 today.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ZqxExport.h"

struct CZqxOrder {
    char ExchangeID[12];
    char InstrumentID[32];
    char CancelKey1[8];
    char CancelKey2[16];
    char StatusMsg[64];
    char Direction;
    char OffsetFlag;
    char HedgeFlag;
    char OrderStatus;
    char PriceType;  // '0' limit, '1' market
    char ExtraFlag;
    char AdapterBytes1[2];
    char InsertTime[12];  // "hh:mm:ss"
    char TimeText2[12];
    char OrderSysID[24];
    char Source[24];
    char CancelKey3[16];
    int32_t BatchID;  // 0 = none
    char OrderID[32];
    int32_t VolumeTotal;
    int32_t VolumeTraded;
    int32_t VolumeLeft;
    int32_t TickStamp;
    int32_t ExtraInt1;
    int32_t CancelKeyNo;
    int32_t ExtraInt2;
    double LimitPrice;
    double TradePrice;
    char AdapterBytes2[192];
    int32_t GroupKey;
    char AdapterBytes3[172];

    // Merges a newer copy of this order into the record (never overwriting a known price with
    // that of a cancel notice); returns this record.
    ZQX_API CZqxOrder& MergeFrom(const CZqxOrder& source);
};
static_assert(sizeof(CZqxOrder) == 680, "CZqxOrder is the 680-byte pending-order image");
static_assert(offsetof(CZqxOrder, Direction) == 132, "CZqxOrder layout");
static_assert(offsetof(CZqxOrder, InsertTime) == 140, "CZqxOrder layout");
static_assert(offsetof(CZqxOrder, BatchID) == 228, "CZqxOrder layout");
static_assert(offsetof(CZqxOrder, OrderID) == 232, "CZqxOrder layout");
static_assert(offsetof(CZqxOrder, ExtraInt2) == 288, "CZqxOrder layout");
static_assert(offsetof(CZqxOrder, LimitPrice) == 296, "CZqxOrder layout");
static_assert(offsetof(CZqxOrder, GroupKey) == 504, "CZqxOrder layout");

struct CZqxTrade {
    char ExchangeID[12];
    char InstrumentID[32];
    char Direction;
    char OffsetFlag;
    char HedgeFlag;
    char OrderingText[36];  // last sort key between trades of different exchanges
    char TradeID[24];       // decimal digits
    int32_t StopKey;
    char OrderID[32];
    int32_t Volume;
    int32_t OrderingNumber;  // first sort key between trades of different exchanges
    char AdapterBytes1[8];
    double Price;
    char AdapterBytes2[320];
};
static_assert(sizeof(CZqxTrade) == 488, "CZqxTrade layout");
static_assert(offsetof(CZqxTrade, StopKey) == 108, "CZqxTrade layout");
static_assert(offsetof(CZqxTrade, Price) == 160, "CZqxTrade layout");

struct CZqxPosition {
    char ExchangeID[12];
    char InstrumentID[32];
    char Direction;
    char HedgeFlag;
    int8_t PositionDate;
    uint8_t CostDirty;  // 1 while the cost is to be rebuilt from the details
    int32_t Volume;
    int32_t FrozenVolume;
    char AdapterBytes1[8];
    double OpenPrice;
    double PositionPrice;
    double BaseOpenPrice;
    double BasePositionPrice;
    char AdapterBytes2[16];
    double Margin;
    char AdapterBytes3[504];
    int32_t GroupKey;
    char AdapterBytes4[68];
};
static_assert(sizeof(CZqxPosition) == 696, "CZqxPosition layout");
static_assert(offsetof(CZqxPosition, OpenPrice) == 64, "CZqxPosition layout");
static_assert(offsetof(CZqxPosition, Margin) == 112, "CZqxPosition layout");
static_assert(offsetof(CZqxPosition, GroupKey) == 624, "CZqxPosition layout");

struct CZqxStopSettings;

struct CZqxPositionEx : CZqxPosition {
    CZqxPositionEx* Next;
    CZqxStopSettings* StopSettings;  // shared by the today and yesterday records, counted
};

struct CZqxPositionDetail {
    char ExchangeID[12];
    char InstrumentID[32];
    char Direction;
    char HedgeFlag;
    int32_t Volume;
    double OpenPrice;
    double Margin;
    int32_t OpenDate;
    char TradeID[24];
    double CloseProfitByDate;
    double CloseProfitByTrade;
    char AdapterBytes1[16];
};
static_assert(sizeof(CZqxPositionDetail) == 136, "CZqxPositionDetail layout");
static_assert(offsetof(CZqxPositionDetail, OpenPrice) == 56, "CZqxPositionDetail layout");
static_assert(offsetof(CZqxPositionDetail, CloseProfitByDate) == 104, "CZqxPositionDetail layout");

struct CZqxPositionDetailEx : CZqxPositionDetail {
    CZqxPositionDetailEx* Next;
};

// The contract as the adapter hands it into the notices. The host's stretches are carried only.
struct CZqxContract {
    char ExchangeID[12];
    char InstrumentID[32];
    char HostBytes1[32];
    int32_t VolumeMultiple;
    char HostBytes2[24];
    double PriceTick;
    char HostBytes3[8];
    uint32_t StopLossTicks[2];  // [0] long, [1] short; 0 = none
    uint32_t TakeProfitTicks[2];
    uint32_t TrailingTicks[2];
    char HostBytes4[60];
    int32_t PreSettlementPrice;  // thousandths
    char HostBytes5[192];
};
static_assert(offsetof(CZqxContract, VolumeMultiple) == 76, "CZqxContract layout");
static_assert(offsetof(CZqxContract, PriceTick) == 104, "CZqxContract layout");
static_assert(offsetof(CZqxContract, StopLossTicks) == 120, "CZqxContract layout");
static_assert(offsetof(CZqxContract, PreSettlementPrice) == 204, "CZqxContract layout");

struct CZqxMarginRate {
    char ExchangeID[12];
    char InstrumentID[32];
    char HedgeFlag;
    double LongByMoney;
    double LongByVolume;
    double ShortByMoney;
    double ShortByVolume;
};
static_assert(sizeof(CZqxMarginRate) == 80, "CZqxMarginRate layout");

struct CZqxCommissionRate {
    char ExchangeID[12];
    char InstrumentID[32];
    double OpenByMoney;
    double OpenByVolume;
    double CloseByMoney;
    double CloseByVolume;
    double CloseTodayByMoney;
    double CloseTodayByVolume;
};
static_assert(sizeof(CZqxCommissionRate) == 96, "CZqxCommissionRate layout");

// The book's contract entry: the head of CZqxContract up to PriceTick, then the rates.
struct CZqxTraderContract {
    char ExchangeID[12];
    char InstrumentID[32];
    char HostBytes1[32];
    int32_t VolumeMultiple;
    char HostBytes2[24];
    double PriceTick;
    CZqxMarginRate MarginRate[3];  // [0] hedge '1' (and unknown flags), [1] '3', [2] '2'
    CZqxCommissionRate CommissionRate;
};
static_assert(offsetof(CZqxTraderContract, VolumeMultiple) ==
                  offsetof(CZqxContract, VolumeMultiple),
              "CZqxTraderContract head");
static_assert(offsetof(CZqxTraderContract, PriceTick) == offsetof(CZqxContract, PriceTick),
              "CZqxTraderContract head");
static_assert(offsetof(CZqxTraderContract, MarginRate) == 112, "CZqxTraderContract layout");

// Quote snapshot that the host fills through GetQuote; prices in thousandths.
struct CZqxQuote {
    char ExchangeID[12];
    char InstrumentID[32];
    int32_t PreSettlement;
    int32_t RefPrice2;
    int32_t RefPrice3;
    int32_t BidPrice1;
    int32_t AskPrice1;
    int32_t HostValues[11];
};

struct CZqxBank {
    char BankID[57];  // leading NUL-terminated text is the key; the rest is carried
    char BankAccount[32];
};
static_assert(sizeof(CZqxBank) == 89, "CZqxBank layout");

struct CZqxBankEx : CZqxBank {
    CZqxBankEx* Next;
};

struct CZqxExchangeAccount {
    char ExchangeID[24];
    char ExtraCode[192];
    char ShareholderID[384];
};
static_assert(sizeof(CZqxExchangeAccount) == 600, "CZqxExchangeAccount layout");

// Funds summary: 21 slots of double. The named slots are the ones the library reads or writes.
struct CZqxAccountSummary {
    double Balance;             // 0, written by the adapter
    double CloseProfitByDate;   // 1
    double CloseProfitByTrade;  // 2
    double Slot3;
    double Slot4;
    double Commission;  // 5
    double PreBalance;  // 6, written by the adapter
    double Margin;      // 7
    double Slot8;
    double Slot9;
    double FrozenCash;  // 10
    double Slots11To20[10];
};
static_assert(sizeof(CZqxAccountSummary) == 21 * 8, "CZqxAccountSummary layout");
static_assert(offsetof(CZqxAccountSummary, FrozenCash) == 80, "CZqxAccountSummary layout");

// One stop entry; its first 56 bytes are the record of a stop file.
struct CZqxStopEntry {
    char Reserved[8];
    int32_t Volume;
    char Reserved1[4];       // carried unchanged; files hold these bytes too
    double StopLossPrice;    // set when greater than 0.0001
    double TrailDistance;    // carried and reported only
    double TakeProfitPrice;  // set when greater than 0.0001
    double RefPrice;         // carried and reported only
    int32_t ValidDate;       // last valid trading day; 0 = no limit
    char Reserved2[4];       // ends the file record at 56 bytes whatever the pointer width
    CZqxStopEntry* Next;     // in memory only
};
static_assert(offsetof(CZqxStopEntry, Next) == 56, "CZqxStopEntry head is the 56-byte file record");
static_assert(offsetof(CZqxStopEntry, Reserved1) == 12, "CZqxStopEntry layout");
static_assert(offsetof(CZqxStopEntry, StopLossPrice) == 16, "CZqxStopEntry layout");
static_assert(offsetof(CZqxStopEntry, ValidDate) == 48, "CZqxStopEntry layout");
constexpr size_t kZqxStopRecordSize = 56;
static_assert(offsetof(CZqxStopEntry, Reserved2) + 4 == kZqxStopRecordSize,
              "CZqxStopEntry head is the 56-byte file record");

// Stop settings of a position, shared by its today and yesterday records.
struct CZqxStopSettings {
    CZqxStopEntry* FirstEntry;
    int32_t RefCount;
};

// What a login answer gives the adapter.
struct CZqxLoginInfo {
    char AccountName[32];
    char Zero1[32];
    char AnswerText9[256];
    char AnswerText12[16];
    char AnswerText16[128];
    char Zero2[64];
    int32_t AnswerValue10;
    int32_t AnswerValue11;
    char Zero3[12];
    int32_t AnswerValue17;
    char Zero4[8];
    char AnswerText19[32];
};
static_assert(sizeof(CZqxLoginInfo) == 592, "CZqxLoginInfo layout");
static_assert(offsetof(CZqxLoginInfo, AnswerValue10) == 528, "CZqxLoginInfo layout");

// Trading day and clock of one stock board, told to the adapter at login.
struct CZqxExchangeTime {
    char ExchangeID[12];
    int32_t TradeDate;
    int32_t Time;        // hh * 10000 + mm * 100 + ss
    uint32_t TickCount;  // never 0
};
static_assert(sizeof(CZqxExchangeTime) == 24, "CZqxExchangeTime layout");

enum : int32_t {
    ZQX_PROXY_NONE = 0,
    ZQX_PROXY_SOCKS4 = 1,
    ZQX_PROXY_SOCKS5 = 2,
    ZQX_PROXY_HTTP = 3,  // and every other value
};

// Proxy settings; the host owns the record, the trader keeps the pointer.
struct CZqxProxy {
    int32_t ProxyType;
    char ProxyHost[64];  // dotted-decimal IPv4
    int32_t ProxyPort;   // low 16 bits
    char ProxyUser[32];  // empty: no authentication offered
    char ProxyPassword[64];
};
