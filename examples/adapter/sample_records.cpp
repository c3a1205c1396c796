#include "sample_records.h"

#include <cmath>
#include <cstring>

namespace {

const char kDirections[] = "01";
const char kOffsets[] = "012";
const char kHedges[] = "123";

// The range of a price in thousandths held in 32 bits.
constexpr double kMaxThousandths = 2147483.647;
constexpr double kMinThousandths = -2147483.648;

// A field reader that remembers the first field that failed, so the readers stay flat.
class Reader {
public:
    Reader(const SampleLine& l, int b) : line(l), base(b) {}
    int Bad() const { return bad; }
    void Copy(int n, char* out, size_t size) { Check(n, line.Copy(base + n, out, size)); }
    void Int(int n, int32_t* out) { Check(n, line.Int(base + n, out)); }
    // An integer that may be empty (0); the sim leaves optional numbers empty.
    void OptionalInt(int n, int32_t* out) {
        if (*line.Text(base + n) == '\0' && base + n <= line.Count())
            *out = 0;
        else
            Int(n, out);
    }
    void Number(int n, double* out) { Check(n, line.Number(base + n, out)); }
    // Money and prices of a book are never huge; a value that is says the line is garbled.
    void Price(int n, double* out) {
        Number(n, out);
        if (bad == 0 && !(std::fabs(*out) < 1e12)) bad = base + n;
    }
    // A price that the book keeps in thousandths as a 32-bit integer: beyond that range it
    // would wrap into a wrong price, so the line is refused.
    void ThousandthsPrice(int n, double* out) {
        Number(n, out);
        if (bad == 0 && !(*out < kMaxThousandths && *out >= kMinThousandths)) bad = base + n;
    }
    void Char(int n, const char* allowed, char* out) {
        Check(n, line.Char(base + n, allowed, out));
    }
    void Lots(int n, int32_t* out) {
        Int(n, out);
        if (bad == 0 && *out < 0) bad = base + n;
    }

private:
    void Check(int n, bool ok) {
        if (!ok && bad == 0) bad = base + n;
    }
    const SampleLine& line;
    int base;
    int bad = 0;
};

}  // namespace

int ReadOrder(const SampleLine& line, int base, CZqxOrder* out) {
    std::memset(out, 0, sizeof(*out));
    Reader r(line, base);
    r.Copy(1, out->OrderID, sizeof(out->OrderID));
    r.Copy(2, out->ExchangeID, sizeof(out->ExchangeID));
    r.Copy(3, out->InstrumentID, sizeof(out->InstrumentID));
    r.Char(4, kDirections, &out->Direction);
    r.Char(5, kOffsets, &out->OffsetFlag);
    r.Char(6, kHedges, &out->HedgeFlag);
    r.Char(7, "01", &out->PriceType);
    r.Price(8, &out->LimitPrice);
    // An order has at least one lot; a total of 0 would make the book take the line for a
    // fill notice.
    r.Lots(9, &out->VolumeTotal);
    if (r.Bad() == 0 && out->VolumeTotal < 1) return base + 9;
    r.Lots(10, &out->VolumeTraded);
    r.Char(11, "1234567", &out->OrderStatus);
    r.Copy(12, out->OrderSysID, sizeof(out->OrderSysID));
    r.Copy(13, out->InsertTime, sizeof(out->InsertTime));
    r.Copy(14, out->StatusMsg, sizeof(out->StatusMsg));
    r.Int(15, &out->CancelKeyNo);
    r.Copy(16, out->CancelKey1, sizeof(out->CancelKey1));
    r.Copy(17, out->CancelKey2, sizeof(out->CancelKey2));
    r.Copy(18, out->CancelKey3, sizeof(out->CancelKey3));
    r.Price(19, &out->TradePrice);
    // 20 to 23 carry the insert's own fields back; the host's bytes of the order keep them.
    // Field 21 is the insert's extra character, copied uninterpreted: any one byte.
    if (line.Count() >= base + 21 && *line.Text(base + 21) != '\0')
        r.Char(21, nullptr, &out->ExtraFlag);
    if (line.Count() >= base + 23) {
        r.OptionalInt(22, &out->ExtraInt1);
        r.OptionalInt(23, &out->ExtraInt2);
    }
    if (r.Bad() == 0 && out->VolumeTraded > out->VolumeTotal) return base + 10;
    return r.Bad();
}

int ReadTrade(const SampleLine& line, int base, CZqxTrade* out) {
    std::memset(out, 0, sizeof(*out));
    Reader r(line, base);
    r.Copy(1, out->TradeID, sizeof(out->TradeID));
    r.Copy(2, out->OrderID, sizeof(out->OrderID));
    char sysID[24];
    r.Copy(3, sysID, sizeof(sysID));
    r.Copy(4, out->ExchangeID, sizeof(out->ExchangeID));
    r.Copy(5, out->InstrumentID, sizeof(out->InstrumentID));
    r.Char(6, kDirections, &out->Direction);
    r.Char(7, kOffsets, &out->OffsetFlag);
    r.Char(8, kHedges, &out->HedgeFlag);
    r.Price(9, &out->Price);
    r.Lots(10, &out->Volume);
    // Trade numbers ascend over the whole session, so they order trades of all exchanges; the
    // trade time breaks no ties but is what a host shows.
    r.Int(1, &out->OrderingNumber);
    r.Copy(11, out->OrderingText, sizeof(out->OrderingText));
    return r.Bad();
}

int ReadPosition(const SampleLine& line, CZqxPositionEx* out) {
    std::memset(out, 0, sizeof(*out));
    Reader r(line, 4);
    int32_t date = 0;
    r.Copy(1, out->ExchangeID, sizeof(out->ExchangeID));
    r.Copy(2, out->InstrumentID, sizeof(out->InstrumentID));
    r.Char(3, kDirections, &out->Direction);
    r.Char(4, kHedges, &out->HedgeFlag);
    r.Int(5, &date);
    r.Lots(6, &out->Volume);
    r.Lots(7, &out->FrozenVolume);
    r.Price(8, &out->OpenPrice);
    r.Price(9, &out->PositionPrice);
    r.Price(10, &out->Margin);
    if (r.Bad() == 0 && (date < 0 || date > 2)) return 9;
    out->PositionDate = static_cast<int8_t>(date);
    out->BaseOpenPrice = out->OpenPrice;
    out->BasePositionPrice = out->PositionPrice;
    return r.Bad();
}

int ReadDetail(const SampleLine& line, CZqxPositionDetailEx* out) {
    std::memset(out, 0, sizeof(*out));
    Reader r(line, 4);
    r.Copy(1, out->ExchangeID, sizeof(out->ExchangeID));
    r.Copy(2, out->InstrumentID, sizeof(out->InstrumentID));
    r.Char(3, kDirections, &out->Direction);
    r.Char(4, kHedges, &out->HedgeFlag);
    r.Lots(5, &out->Volume);
    r.Price(6, &out->OpenPrice);
    r.Price(7, &out->Margin);
    r.Int(8, &out->OpenDate);
    r.Copy(9, out->TradeID, sizeof(out->TradeID));
    r.Price(10, &out->CloseProfitByDate);
    r.Price(11, &out->CloseProfitByTrade);
    return r.Bad();
}

int ReadContract(const SampleLine& line, SampleContract* out) {
    std::memset(out, 0, sizeof(*out));
    CZqxContract& c = out->contract;
    Reader r(line, 4);
    r.Copy(1, c.ExchangeID, sizeof(c.ExchangeID));
    r.Copy(2, c.InstrumentID, sizeof(c.InstrumentID));
    r.Int(3, &c.VolumeMultiple);
    r.Price(4, &c.PriceTick);
    double preSettlement = 0;
    r.ThousandthsPrice(5, &preSettlement);
    r.ThousandthsPrice(6, &out->price);  // the quote's prices until the first quote notice
    int32_t ticks[6] = {};
    for (int i = 0; i < 6; ++i)
        r.Int(7 + i, &ticks[i]);
    // Margin rates of the hedge flags '1', '2', '3' in 17-20, 21-24, 25-28.
    for (int h = 0; h < 3; ++h) {
        CZqxMarginRate& m = out->margin[h];
        m.HedgeFlag = static_cast<char>('1' + h);
        r.Price(13 + 4 * h, &m.LongByMoney);
        r.Price(14 + 4 * h, &m.LongByVolume);
        r.Price(15 + 4 * h, &m.ShortByMoney);
        r.Price(16 + 4 * h, &m.ShortByVolume);
    }
    CZqxCommissionRate& k = out->commission;
    r.Price(25, &k.OpenByMoney);
    r.Price(26, &k.OpenByVolume);
    r.Price(27, &k.CloseByMoney);
    r.Price(28, &k.CloseByVolume);
    r.Price(29, &k.CloseTodayByMoney);
    r.Price(30, &k.CloseTodayByVolume);
    if (r.Bad() != 0) return r.Bad();
    if (c.VolumeMultiple <= 0) return 7;
    if (!(c.PriceTick > 0)) return 8;
    for (int i = 0; i < 6; ++i)
        if (ticks[i] < 0) return 11 + i;
    for (int side = 0; side < 2; ++side) {
        c.StopLossTicks[side] = static_cast<uint32_t>(ticks[side]);
        c.TakeProfitTicks[side] = static_cast<uint32_t>(ticks[2 + side]);
        c.TrailingTicks[side] = static_cast<uint32_t>(ticks[4 + side]);
    }
    c.PreSettlementPrice = Thousandths(preSettlement);

    // The book's entry has the same head; the rates go in through SetMarginRate and
    // SetCommissionRate, which need the contract's keys in each record.
    std::memcpy(&out->entry, &c, offsetof(CZqxTraderContract, MarginRate));
    for (CZqxMarginRate& m : out->margin) {
        std::memcpy(m.ExchangeID, c.ExchangeID, sizeof(m.ExchangeID));
        std::memcpy(m.InstrumentID, c.InstrumentID, sizeof(m.InstrumentID));
    }
    std::memcpy(k.ExchangeID, c.ExchangeID, sizeof(k.ExchangeID));
    std::memcpy(k.InstrumentID, c.InstrumentID, sizeof(k.InstrumentID));
    return 0;
}

int ReadFunds(const SampleLine& line, SampleFunds* out) {
    std::memset(out, 0, sizeof(*out));
    Reader r(line, 4);
    double frozenMargin = 0, frozenCommission = 0, positionProfitByTrade = 0;
    r.Price(1, &out->preBalance);
    r.Price(2, &out->balance);
    r.Price(3, &out->available);
    r.Price(4, &out->margin);
    r.Price(5, &out->frozenCash);
    r.Price(6, &frozenMargin);
    r.Price(7, &frozenCommission);
    r.Price(8, &out->commission);
    r.Price(9, &out->closeProfitByDate);
    r.Price(10, &out->closeProfitByTrade);
    r.Price(11, &out->positionProfitByDate);
    r.Price(12, &positionProfitByTrade);
    r.Int(15, &out->tradingDay);
    return r.Bad();
}

int ReadExchangeAccount(const SampleLine& line, CZqxExchangeAccount* out) {
    std::memset(out, 0, sizeof(*out));
    Reader r(line, 4);
    r.Copy(1, out->ExchangeID, sizeof(out->ExchangeID));
    r.Copy(2, out->ShareholderID, sizeof(out->ShareholderID));
    r.Copy(3, out->ExtraCode, sizeof(out->ExtraCode));
    if (r.Bad() == 0 && out->ExchangeID[0] == '\0') return 5;
    return r.Bad();
}

int ReadQuote(const SampleLine& line, SampleQuote* out) {
    std::memset(out, 0, sizeof(*out));
    Reader r(line, 2);
    r.Copy(1, out->ExchangeID, sizeof(out->ExchangeID));
    r.Copy(2, out->InstrumentID, sizeof(out->InstrumentID));
    r.ThousandthsPrice(3, &out->last);
    r.ThousandthsPrice(4, &out->bid);
    r.ThousandthsPrice(5, &out->ask);
    r.ThousandthsPrice(6, &out->preSettlement);
    return r.Bad();
}

int ReadRefusal(const SampleLine& line, CZqxError* out) {
    std::memset(out, 0, sizeof(*out));
    Reader r(line, 4);
    r.Int(1, &out->ErrorCode);
    if (r.Bad() != 0) return r.Bad();
    // The message is for the user: cut to the record rather than lost.
    CopyText(out->ErrorMsg, sizeof(out->ErrorMsg), line.Text(6));
    return 0;
}
