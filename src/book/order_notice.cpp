// The order notice: reconciles a server's order notice with the book's copy of the order, so an
// older notice never undoes a newer state, keeps the order's insertion time in orders.ini,
// recomputes frozen volumes, cancel count and funds, tells the host and plays a sound.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "CRavuZaduve.h"
#include "book/book_index.h"
#include "book/book_state.h"
#include "book/funds_common.h"
#include "book/orders_ini.h"
#include "book/orders_ini_view.h"
#include "foundation/account_paths.h"
#include "foundation/callback_barrier.h"
#include "foundation/field_text.h"
#include "foundation/zqx_texts.h"
#include "platform/zqx_sound.h"

namespace {

enum SoundEvent { kSoundNone = 0, kSoundAccepted = 1, kSoundCanceled = 2, kSoundTraded = 3 };

bool IsFinal(char status) {
    return status == '3' || status == '4';
}

// The event of a notice for an order already in the book (b is its copy before the merge).
int KnownOrderSound(int sound, const CZqxOrder& n, const CZqxOrder& b) {
    if (sound != kSoundNone) return b.VolumeTraded < n.VolumeTraded ? kSoundTraded : sound;
    if (n.OrderStatus == '1' && b.OrderStatus != '1') return kSoundAccepted;
    if (n.OrderStatus == '4' && b.OrderStatus != '4') return kSoundCanceled;
    if (b.VolumeTraded < n.VolumeTraded) return kSoundTraded;
    return kSoundNone;
}

// The event of a notice for an order the book does not hold yet.
int NewOrderSound(int sound, const CZqxOrder& n) {
    if (sound != kSoundNone) return n.VolumeTraded > 0 ? kSoundTraded : sound;
    if (n.OrderStatus == '1') return kSoundAccepted;
    if (n.OrderStatus == '4') return kSoundCanceled;
    if (n.VolumeTraded > 0) return kSoundTraded;
    return kSoundNone;
}

// The fill notice n against the book's order b (step by step as the server's fills arrive).
int ApplyFill(CZqxOrder* n, CZqxOrder* b) {
    const int64_t rest = static_cast<int64_t>(b->VolumeTotal) - b->VolumeTraded;
    const int64_t fill = static_cast<int64_t>(n->VolumeTraded) + n->VolumeLeft;
    if (rest < fill) {
        // The fill does not fit the order as the book knows it: keep the book's state.
        n->MergeFrom(*b);
        return kSoundNone;
    }
    b->OrderStatus = n->OrderStatus;
    zqx::CopyField(b->StatusMsg, n->StatusMsg);
    zqx::CopyField(b->OrderSysID, n->OrderSysID);
    if (rest > fill)  // fills were missed: what is left is the server's word
        b->VolumeTraded = zqx::ClampLots(static_cast<int64_t>(b->VolumeTotal) - n->VolumeLeft);
    else
        b->VolumeTraded = zqx::ClampLots(static_cast<int64_t>(b->VolumeTraded) + n->VolumeTraded);
    b->VolumeLeft = 0;
    n->MergeFrom(*b);
    return kSoundTraded;
}

// The local time as "hh:mm:ss".
void LocalTimeText(char (&out)[12]) {
    ZQX_SYSTEMTIME now;
    ZqxGetLocalTime(&now);
    char text[32];
    std::snprintf(text, sizeof(text), "%02u:%02u:%02u", static_cast<unsigned>(now.wHour),
                  static_cast<unsigned>(now.wMinute), static_cast<unsigned>(now.wSecond));
    zqx::CopyFieldText(out, text);
}

// Step 10: the host's file for the event, played in the background; event 0 plays nothing.
void PlayNoticeSound(const CZqxOptions* options, int sound) {
    if (options == nullptr || options->SoundOn == 0 || sound == kSoundNone) return;
    const char* path = sound == kSoundTraded     ? options->SoundTraded
                       : sound == kSoundCanceled ? options->SoundCanceled
                                                 : options->SoundAccepted;
    char file[sizeof(options->SoundTraded)];
    zqx::CopyFieldText(file, path);
    if (file[0] != '\0') ZqxPlaySoundAsync(file);
}

template <size_t N>
std::string FieldText(const char (&field)[N]) {
    return std::string(field, zqx::FieldLength(field, N));
}

}  // namespace

zqx::OrdersIniView* CRavuZaduve::OrdersIni() {
    zqx::TraderSide* side = Side();
    if (side == nullptr) return nullptr;
    if (side->ordersIni == nullptr) side->ordersIni = new (std::nothrow) zqx::OrdersIniView();
    return side->ordersIni;
}

void CRavuZaduve::OrderChangeNotice(CZqxOrder* notice) try {
    if (notice == nullptr) return;
    CZqxOrder& n = *notice;
    CAutoLock lock(&queryLock);
    if (!LocalCalcSupported()) RegisterUpdate();
    int sound = kSoundNone;
    // The key as a terminated text: an adapter's field may fill its array.
    const std::string orderID = FieldText(n.OrderID);
    zqx::BookPass pass(Index());

    const int32_t at = zqx::FindOrderIndexed(Index(), orders, orderID.c_str());
    if (at >= 0) {
        CZqxOrder* b = zqx::ListItems<CZqxOrder>(orders) + at;
        if (n.VolumeTotal != 0) {
            if (b->VolumeTraded > n.VolumeTraded ||
                (IsFinal(b->OrderStatus) && !IsFinal(n.OrderStatus)))
                n.MergeFrom(*b);
        } else {
            sound = ApplyFill(&n, b);
        }
    }

    const std::string iniPath =
        zqx::OrdersIniPath(workingPath, accountInfo.Platform, accountInfo.AccountID);
    if (n.InsertTime[0] != '\0') {
        if (zqx::WriteInsertTime(iniPath, orderID.c_str(), FieldText(n.InsertTime).c_str(),
                                 OrdersIni()) != 1)
            zqx::ReportMissingFolder(
                this, zqx::AccountFolder(workingPath, accountInfo.Platform, accountInfo.AccountID));
    } else {
        zqx::ReadInsertTime(iniPath, orderID.c_str(), n.InsertTime, OrdersIni());
        if (n.InsertTime[0] == '\0') LocalTimeText(n.InsertTime);
    }

    if (at >= 0) {
        CZqxOrder merged = zqx::ListItems<CZqxOrder>(orders)[at];
        sound = KnownOrderSound(sound, n, merged);
        merged.MergeFrom(n);
        merged.TickStamp = 0;
        // Through Modify: the merge may change the batch number, a sort key.
        orders.Modify(at, &merged);
        if (zqx::BookIndex* kept = zqx::KeptIndex(this)) kept->OrderChanged(orders, at);
        zqx::NotifyCaller(*this, &CRavuZaduve::OnOrdersChanged);
    } else if (n.VolumeTraded >= 0) {
        sound = NewOrderSound(sound, n);
        CZqxOrder record;
        std::memset(&record, 0, sizeof(record));
        record.MergeFrom(n);
        if (record.OrderStatus == '1') {
            const uint32_t tick = ZqxGetTickCount();
            record.TickStamp = static_cast<int32_t>(tick == 0 ? 1 : tick);
        }
        if (n.LimitPrice < 1e-7 && n.PriceType == '0') record.PriceType = '1';  // market order
        record.VolumeLeft = 0;
        zqx::ReadBatchSource(iniPath, record.BatchID, record.Source, OrdersIni());
        if (!AddOrder(&record)) {
            zqx::NotifyCaller(*this, &CRavuZaduve::OnOutOfMemory);
            Log(0, kZqxTextOrderNotStoredNoMemory);
        } else {
            CalcOrderTradePrice(zqx::ListItems<CZqxOrder>(orders) + orders.GetNum() - 1);
            zqx::NotifyCaller(*this, &CRavuZaduve::OnOrdersChanged);
        }
    }

    UpdateFrozenOnOrderChange(&n);
    CalcCancelTimes();
    UpdateTradeAccount();
    PlayNoticeSound(options, sound);
} catch (...) {
    zqx::CallFailed(*this);
}
