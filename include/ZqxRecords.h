/// @file
/// The book's records, shared by value with adapters and the host. Field order and widths are
/// part of the interface (and, for the order image and the stop entry, file formats), so the
/// layouts are pinned below. Every text is a NUL-terminated GBK string in its fixed array.
///
/// Character codes: Direction '0' buy/long, '1' sell/short; OffsetFlag '0' open, '1' close,
/// '2' close today; HedgeFlag '1' speculation, '2' arbitrage, '3' hedge; OrderStatus '1' working,
/// '2' partly traded, '3' fully traded, '4' cancelled, '5' treated like '4' when prices are
/// merged, '6' cancel sent with nothing traded, '7' cancel sent after partial trading, 'p' a local
/// pending order; PositionDate 0 whole, 1 before today, 2 today.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ZqxExport.h"

/// An order of the book; also the 680-byte image of a pending order in Pending.dat.
struct CZqxOrder {
    /// Exchange code (SHFE, CFFEX, CZCE, SHSE, SZSE).
    char ExchangeID[12];
    /// Contract code.
    char InstrumentID[32];
    /// Text that a cancel request sends back to the server.
    char CancelKey1[8];
    /// The same, second text.
    char CancelKey2[16];
    /// The server's status message.
    char StatusMsg[64];
    /// '0' buy / long, '1' sell / short.
    char Direction;
    /// '0' open, '1' close, '2' close today.
    char OffsetFlag;
    /// '1' speculation, '2' arbitrage, '3' hedge.
    char HedgeFlag;
    /// See above.
    char OrderStatus;
    char PriceType;  ///< '0' limit, '1' market
    /// Carried for the host.
    char ExtraFlag;
    /// The adapter's own bytes; the library keeps and copies them unread.
    char AdapterBytes1[2];
    char InsertTime[12];  ///< "hh:mm:ss"
    /// A second time text carried for the host.
    char TimeText2[12];
    /// The exchange's order number; empty until the order reached the exchange.
    char OrderSysID[24];
    /// Origin text restored from orders.ini.
    char Source[24];
    /// Third text of the cancel request.
    char CancelKey3[16];
    int32_t BatchID;  ///< 0 = none
    /// OrderID of the order that traded.
    char OrderID[32];
    /// Ordered volume; 0 in a fill notice.
    int32_t VolumeTotal;
    /// Traded volume; in a fill notice the volume of the new fill.
    int32_t VolumeTraded;
    /// Untraded volume, meaningful only in a fill notice; MergeFrom and the notices store 0 here.
    int32_t VolumeLeft;
    /// Millisecond tick count when the order first entered the book with status '1' (never 0 when
    /// set).
    int32_t TickStamp;
    /// Carried for the host.
    int32_t ExtraInt1;
    /// Number that a cancel request sends back to the server.
    int32_t CancelKeyNo;
    /// Carried for the host.
    int32_t ExtraInt2;
    /// Order price; 0 for a market order.
    double LimitPrice;
    /// Average price of the order's trades.
    double TradePrice;
    /// The adapter's own bytes; the library keeps and copies them unread.
    char AdapterBytes2[192];
    /// See CZqxOrder.
    int32_t GroupKey;
    /// The adapter's own bytes; the library keeps and copies them unread.
    char AdapterBytes3[172];

    /// Merges a newer copy of this order into the record (never overwriting a known price with
    /// that of a cancel notice); returns this record.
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

/// A trade (fill) of the book.
struct CZqxTrade {
    /// Exchange code (SHFE, CFFEX, CZCE, SHSE, SZSE).
    char ExchangeID[12];
    /// Contract code.
    char InstrumentID[32];
    /// '0' buy / long, '1' sell / short.
    char Direction;
    /// '0' open, '1' close, '2' close today.
    char OffsetFlag;
    /// '1' speculation, '2' arbitrage, '3' hedge.
    char HedgeFlag;
    char OrderingText[36];  ///< last sort key between trades of different exchanges
    char TradeID[24];       ///< decimal digits
    /// Key of the originating order's stop settings in orders.ini.
    int32_t StopKey;
    /// OrderID of the order that traded.
    char OrderID[32];
    /// Lots covered by the entry.
    int32_t Volume;
    int32_t OrderingNumber;  ///< first sort key between trades of different exchanges
    /// The adapter's own bytes; the library keeps and copies them unread.
    char AdapterBytes1[8];
    /// Traded price.
    double Price;
    /// The adapter's own bytes; the library keeps and copies them unread.
    char AdapterBytes2[320];
};
static_assert(sizeof(CZqxTrade) == 488, "CZqxTrade layout");
static_assert(offsetof(CZqxTrade, StopKey) == 108, "CZqxTrade layout");
static_assert(offsetof(CZqxTrade, Price) == 160, "CZqxTrade layout");

/// A position of the book: one contract, direction, hedge flag and position date.
struct CZqxPosition {
    /// Exchange code (SHFE, CFFEX, CZCE, SHSE, SZSE).
    char ExchangeID[12];
    /// Contract code.
    char InstrumentID[32];
    /// '0' buy / long, '1' sell / short.
    char Direction;
    /// '1' speculation, '2' arbitrage, '3' hedge.
    char HedgeFlag;
    /// 0, 1 or 2 (see above).
    int8_t PositionDate;
    uint8_t CostDirty;  ///< 1 while the cost is to be rebuilt from the details
    /// Lots covered by the entry.
    int32_t Volume;
    /// Lots not available for closing.
    int32_t FrozenVolume;
    /// The adapter's own bytes; the library keeps and copies them unread.
    char AdapterBytes1[8];
    /// Price of the opening trade.
    double OpenPrice;
    /// Average holding price: lots opened today at their open price, older lots at the previous
    /// settlement price.
    double PositionPrice;
    /// OpenPrice as of the last cost rebuild.
    double BaseOpenPrice;
    /// PositionPrice as of the last cost rebuild.
    double BasePositionPrice;
    /// The adapter's own bytes; the library keeps and copies them unread.
    char AdapterBytes2[16];
    /// Margin the position ties up.
    double Margin;
    /// The adapter's own bytes; the library keeps and copies them unread.
    char AdapterBytes3[504];
    /// See CZqxOrder.
    int32_t GroupKey;
    /// The adapter's own bytes; the library keeps and copies them unread.
    char AdapterBytes4[68];
};
static_assert(sizeof(CZqxPosition) == 696, "CZqxPosition layout");
static_assert(offsetof(CZqxPosition, OpenPrice) == 64, "CZqxPosition layout");
static_assert(offsetof(CZqxPosition, Margin) == 112, "CZqxPosition layout");
static_assert(offsetof(CZqxPosition, GroupKey) == 624, "CZqxPosition layout");

struct CZqxStopSettings;

/// A position in the trader's chain, with its link and stop settings.
struct CZqxPositionEx : CZqxPosition {
    /// Next entry, NULL at the end; in memory only.
    CZqxPositionEx* Next;
    CZqxStopSettings* StopSettings;  ///< shared by the today and yesterday records, counted
};

/// One opening trade still held: a position detail of the book.
struct CZqxPositionDetail {
    /// Exchange code (SHFE, CFFEX, CZCE, SHSE, SZSE).
    char ExchangeID[12];
    /// Contract code.
    char InstrumentID[32];
    /// '0' buy / long, '1' sell / short.
    char Direction;
    /// '1' speculation, '2' arbitrage, '3' hedge.
    char HedgeFlag;
    /// Lots covered by the entry.
    int32_t Volume;
    /// Price of the opening trade.
    double OpenPrice;
    /// Margin of the detail.
    double Margin;
    /// Trading day of the opening trade.
    int32_t OpenDate;
    /// Trade number of the opening trade.
    char TradeID[24];
    /// Profit of today's closes of these lots, measured from the previous settlement price for lots
    /// opened before today and from the open price otherwise.
    double CloseProfitByDate;
    /// Profit of today's closes of these lots, measured from the open price.
    double CloseProfitByTrade;
    /// The adapter's own bytes; the library keeps and copies them unread.
    char AdapterBytes1[16];
};
static_assert(sizeof(CZqxPositionDetail) == 136, "CZqxPositionDetail layout");
static_assert(offsetof(CZqxPositionDetail, OpenPrice) == 56, "CZqxPositionDetail layout");
static_assert(offsetof(CZqxPositionDetail, CloseProfitByDate) == 104, "CZqxPositionDetail layout");

/// A position detail in the trader's chain, with its link.
struct CZqxPositionDetailEx : CZqxPositionDetail {
    /// Next entry, NULL at the end; in memory only.
    CZqxPositionDetailEx* Next;
};

/// The contract as the adapter hands it into the notices. The host's stretches are carried only.
struct CZqxContract {
    /// Exchange code (SHFE, CFFEX, CZCE, SHSE, SZSE).
    char ExchangeID[12];
    /// Contract code.
    char InstrumentID[32];
    /// The host's own bytes; the library keeps and copies them unread.
    char HostBytes1[32];
    /// Contract size: money value of one price unit per lot.
    int32_t VolumeMultiple;
    /// The host's own bytes; the library keeps and copies them unread.
    char HostBytes2[24];
    /// Minimum price step.
    double PriceTick;
    /// The host's own bytes; the library keeps and copies them unread.
    char HostBytes3[8];
    uint32_t StopLossTicks[2];  ///< [0] long, [1] short; 0 = none
    /// Automatic take-profit distance, same indexing.
    uint32_t TakeProfitTicks[2];
    /// Automatic trailing distance, same indexing.
    uint32_t TrailingTicks[2];
    /// The host's own bytes; the library keeps and copies them unread.
    char HostBytes4[60];
    int32_t PreSettlementPrice;  ///< thousandths
    /// The host's own bytes; the library keeps and copies them unread.
    char HostBytes5[192];
};
static_assert(offsetof(CZqxContract, VolumeMultiple) == 76, "CZqxContract layout");
static_assert(offsetof(CZqxContract, PriceTick) == 104, "CZqxContract layout");
static_assert(offsetof(CZqxContract, StopLossTicks) == 120, "CZqxContract layout");
static_assert(offsetof(CZqxContract, PreSettlementPrice) == 204, "CZqxContract layout");

/// Margin rates of a contract, per side: by money (a fraction of the value) and by volume (per
/// lot).
struct CZqxMarginRate {
    /// Exchange code (SHFE, CFFEX, CZCE, SHSE, SZSE).
    char ExchangeID[12];
    /// Contract code.
    char InstrumentID[32];
    /// '1', '2' or '3'.
    char HedgeFlag;
    /// Margin of a long lot as a fraction of its value.
    double LongByMoney;
    /// Fixed margin per long lot.
    double LongByVolume;
    /// The same for a short lot.
    double ShortByMoney;
    /// Margin per short lot.
    double ShortByVolume;
};
static_assert(sizeof(CZqxMarginRate) == 80, "CZqxMarginRate layout");

/// Commission rates of a contract: by money and by volume, for opening, closing and closing today.
struct CZqxCommissionRate {
    /// Exchange code (SHFE, CFFEX, CZCE, SHSE, SZSE).
    char ExchangeID[12];
    /// Contract code.
    char InstrumentID[32];
    /// Commission of an opening lot as a fraction of its value.
    double OpenByMoney;
    /// Fixed commission per opening lot.
    double OpenByVolume;
    /// The same for a closing lot.
    double CloseByMoney;
    /// Fixed commission per closing lot.
    double CloseByVolume;
    /// The same for a lot closed on the day it was opened ('2').
    double CloseTodayByMoney;
    /// Fixed commission per lot closing today's volume.
    double CloseTodayByVolume;
};
static_assert(sizeof(CZqxCommissionRate) == 96, "CZqxCommissionRate layout");

/// The book's contract entry: the head of CZqxContract up to PriceTick, then the rates.
struct CZqxTraderContract {
    /// Exchange code (SHFE, CFFEX, CZCE, SHSE, SZSE).
    char ExchangeID[12];
    /// Contract code.
    char InstrumentID[32];
    /// The host's own bytes; the library keeps and copies them unread.
    char HostBytes1[32];
    /// Contract size: money value of one price unit per lot.
    int32_t VolumeMultiple;
    /// The host's own bytes; the library keeps and copies them unread.
    char HostBytes2[24];
    /// Minimum price step.
    double PriceTick;
    CZqxMarginRate MarginRate[3];  ///< [0] hedge '1' (and unknown flags), [1] '3', [2] '2'
    /// The commission rates of the contract.
    CZqxCommissionRate CommissionRate;
};
static_assert(offsetof(CZqxTraderContract, VolumeMultiple) ==
                  offsetof(CZqxContract, VolumeMultiple),
              "CZqxTraderContract head");
static_assert(offsetof(CZqxTraderContract, PriceTick) == offsetof(CZqxContract, PriceTick),
              "CZqxTraderContract head");
static_assert(offsetof(CZqxTraderContract, MarginRate) == 112, "CZqxTraderContract layout");

/// Quote snapshot that the host fills through GetQuote; prices in thousandths.
struct CZqxQuote {
    /// Exchange code (SHFE, CFFEX, CZCE, SHSE, SZSE).
    char ExchangeID[12];
    /// Contract code.
    char InstrumentID[32];
    /// Previous settlement price, in thousandths.
    int32_t PreSettlement;
    /// A further reference price, in thousandths.
    int32_t RefPrice2;
    /// A further reference price, in thousandths.
    int32_t RefPrice3;
    /// Best bid, in thousandths.
    int32_t BidPrice1;
    /// Best ask, in thousandths.
    int32_t AskPrice1;
    /// The host's further values; not read by the library.
    int32_t HostValues[11];
};

/// A bank account for transfers, as the back end lists it.
struct CZqxBank {
    char BankID[57];  ///< leading NUL-terminated text is the key; the rest is carried
    /// The bank account number.
    char BankAccount[32];
};
static_assert(sizeof(CZqxBank) == 89, "CZqxBank layout");

/// A bank record in the trader's chain, with its link.
struct CZqxBankEx : CZqxBank {
    /// Next entry, NULL at the end; in memory only.
    CZqxBankEx* Next;
};

/// The shareholder accounts of one exchange.
struct CZqxExchangeAccount {
    /// Exchange code.
    char ExchangeID[24];
    /// A further code the back end gives with the accounts (sent with the orders of that exchange).
    char ExtraCode[192];
    /// The shareholder account(s) of the exchange.
    char ShareholderID[384];
};
static_assert(sizeof(CZqxExchangeAccount) == 600, "CZqxExchangeAccount layout");

/// Funds summary: 21 slots of double. The named slots are the ones the library reads or writes.
struct CZqxAccountSummary {
    double Balance;             ///< 0, written by the adapter
    double CloseProfitByDate;   ///< 1
    double CloseProfitByTrade;  ///< 2
    /// Slot 3, for the adapter.
    double Slot3;
    /// Slot 4, for the adapter.
    double Slot4;
    double Commission;  ///< 5
    double PreBalance;  ///< 6, written by the adapter
    double Margin;      ///< 7
    /// Slot 8, for the adapter.
    double Slot8;
    /// Slot 9, for the adapter.
    double Slot9;
    double FrozenCash;  ///< 10
    /// Slots 11 to 20, for the adapter.
    double Slots11To20[10];
};
static_assert(sizeof(CZqxAccountSummary) == 21 * 8, "CZqxAccountSummary layout");
static_assert(offsetof(CZqxAccountSummary, FrozenCash) == 80, "CZqxAccountSummary layout");

/// One stop entry; its first 56 bytes are the record of a stop file.
struct CZqxStopEntry {
    /// Not interpreted by the library; carried unchanged between memory and file.
    char Reserved[8];
    /// Lots covered by the entry.
    int32_t Volume;
    char Reserved1[4];       ///< carried unchanged; files hold these bytes too
    double StopLossPrice;    ///< set when greater than 0.0001
    double TrailDistance;    ///< carried and reported only
    double TakeProfitPrice;  ///< set when greater than 0.0001
    double RefPrice;         ///< carried and reported only
    int32_t ValidDate;       ///< last valid trading day; 0 = no limit
    char Reserved2[4];       ///< ends the file record at 56 bytes whatever the pointer width
    CZqxStopEntry* Next;     ///< in memory only
};
static_assert(offsetof(CZqxStopEntry, Next) == 56, "CZqxStopEntry head is the 56-byte file record");
static_assert(offsetof(CZqxStopEntry, Reserved1) == 12, "CZqxStopEntry layout");
static_assert(offsetof(CZqxStopEntry, StopLossPrice) == 16, "CZqxStopEntry layout");
static_assert(offsetof(CZqxStopEntry, ValidDate) == 48, "CZqxStopEntry layout");
/// Bytes of one stop entry in a stop file.
constexpr size_t kZqxStopRecordSize = 56;
static_assert(offsetof(CZqxStopEntry, Reserved2) + 4 == kZqxStopRecordSize,
              "CZqxStopEntry head is the 56-byte file record");

/// Stop settings of a position, shared by its today and yesterday records.
struct CZqxStopSettings {
    /// First entry of a singly linked list; NULL when the list is empty.
    CZqxStopEntry* FirstEntry;
    /// Number of positions that point to this object.
    int32_t RefCount;
};

/// What a login answer gives the adapter.
struct CZqxLoginInfo {
    /// Answer field 5 (also stored in the trader's accountName).
    char AccountName[32];
    /// Zero-filled.
    char Zero1[32];
    /// Answer field 9.
    char AnswerText9[256];
    /// Answer field 12.
    char AnswerText12[16];
    /// Answer field 16.
    char AnswerText16[128];
    /// Zero-filled.
    char Zero2[64];
    /// Answer field 10, decimal.
    int32_t AnswerValue10;
    /// Answer field 11, decimal.
    int32_t AnswerValue11;
    /// Zero-filled.
    char Zero3[12];
    /// Answer field 17, decimal.
    int32_t AnswerValue17;
    /// Zero-filled.
    char Zero4[8];
    /// Answer field 19.
    char AnswerText19[32];
};
static_assert(sizeof(CZqxLoginInfo) == 592, "CZqxLoginInfo layout");
static_assert(offsetof(CZqxLoginInfo, AnswerValue10) == 528, "CZqxLoginInfo layout");

/// Trading day and clock of one stock board, told to the adapter at login.
struct CZqxExchangeTime {
    /// "SHSE-A", "SHSE-B", "SZSE-A" or "SZSE-B".
    char ExchangeID[12];
    /// The trader's tradeDate just taken from the answer.
    int32_t TradeDate;
    int32_t Time;        ///< hh * 10000 + mm * 100 + ss
    uint32_t TickCount;  ///< never 0
};
static_assert(sizeof(CZqxExchangeTime) == 24, "CZqxExchangeTime layout");

enum : int32_t {
    ZQX_PROXY_NONE = 0,
    ZQX_PROXY_SOCKS4 = 1,
    ZQX_PROXY_SOCKS5 = 2,
    ZQX_PROXY_HTTP = 3,  ///< and every other value
};

/// Proxy settings; the host owns the record, the trader keeps the pointer.
struct CZqxProxy {
    /// 0 no proxy (direct connection), 1 SOCKS4, 2 SOCKS5, any other value HTTP CONNECT.
    int32_t ProxyType;
    char ProxyHost[64];  ///< dotted-decimal IPv4
    int32_t ProxyPort;   ///< low 16 bits
    char ProxyUser[32];  ///< empty: no authentication offered
    /// Password, NUL-terminated.
    char ProxyPassword[64];
};
