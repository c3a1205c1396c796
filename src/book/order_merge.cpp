// Merging a newer copy of an order (a notice, an answer row, a task's order) into a record.
#include "ZqxRecords.h"
#include "foundation/field_text.h"

namespace {

// A cancelled order's notice (and status '5') may carry a price that is not the order's own.
bool IsCancelLike(char status) {
    return status == '4' || status == '5';
}

// An empty text in the source means it has nothing to say on that field, so the record keeps what
// it holds; a notice without InsertTime does not wipe the stored one.
template <size_t N>
void CopyIfNotEmpty(char (&dst)[N], const char (&src)[N]) {
    if (src[0] != '\0') zqx::CopyField(dst, src);
}

}  // namespace

CZqxOrder& CZqxOrder::MergeFrom(const CZqxOrder& source) {
    // Merging a record into itself changes nothing but VolumeLeft, which a full merge also ends by
    // clearing.
    if (&source == this) {
        VolumeLeft = 0;
        return *this;
    }

    zqx::CopyField(ExchangeID, source.ExchangeID);
    zqx::CopyField(InstrumentID, source.InstrumentID);
    zqx::CopyField(CancelKey1, source.CancelKey1);
    zqx::CopyField(CancelKey2, source.CancelKey2);
    Direction = source.Direction;
    OffsetFlag = source.OffsetFlag;
    HedgeFlag = source.HedgeFlag;
    OrderStatus = source.OrderStatus;
    ExtraFlag = source.ExtraFlag;
    zqx::CopyField(OrderSysID, source.OrderSysID);
    BatchID = source.BatchID;
    zqx::CopyField(OrderID, source.OrderID);
    // The volumes are taken as they come, even when lower than the record's, so a caller that may
    // hold an older copy must reconcile it before merging.
    VolumeTotal = source.VolumeTotal;
    VolumeTraded = source.VolumeTraded;
    TickStamp = source.TickStamp;
    ExtraInt1 = source.ExtraInt1;

    CopyIfNotEmpty(StatusMsg, source.StatusMsg);
    CopyIfNotEmpty(CancelKey3, source.CancelKey3);
    CopyIfNotEmpty(InsertTime, source.InsertTime);
    CopyIfNotEmpty(TimeText2, source.TimeText2);
    CopyIfNotEmpty(Source, source.Source);

    if (source.CancelKeyNo != 0) CancelKeyNo = source.CancelKeyNo;
    if (source.ExtraInt2 != 0) ExtraInt2 = source.ExtraInt2;

    if (source.TradePrice > 0) TradePrice = source.TradePrice;

    const bool carriesPrice = source.LimitPrice != 0 || source.PriceType != '0';
    const bool mayTakePrice =
        !IsCancelLike(source.OrderStatus) || (LimitPrice == 0 && source.LimitPrice > 0);
    // With the record at 3490, a status '4' source at 3500 leaves 3490 in place; a record still at
    // 0 takes 3500. Price and type move together, so the pair stays consistent.
    if (carriesPrice && mayTakePrice) {
        LimitPrice = source.LimitPrice;
        PriceType = source.PriceType;
    }

    VolumeLeft = 0;
    return *this;
}
