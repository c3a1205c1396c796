// The host's limits on opening positions, checked against the trader's own orders and funds.
#include <cstdint>
#include <cstdio>

#include "CRavuZaduve.h"
#include "ZqxTextFields.h"
#include "foundation/book_codes.h"
#include "foundation/exchange_names.h"
#include "foundation/field_text.h"
#include "foundation/zqx_texts.h"

namespace {

constexpr int32_t kOpenLimitedCode = 35;
constexpr int32_t kLossLimitedCode = 36;
constexpr int32_t kMarginLimitedCode = 37;

// The lot counts printed with "%i"; a sum beyond the 32-bit range is shown as its largest value.
int ShownCount(int64_t n) {
    return n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
}

}  // namespace

// Returns 1 at the first limit that refuses the order, 0 when none does; a limit of zero or less
// is off. The lock covers both the order list and the account figures, and a null error still gets
// the verdict without the text.
int CRavuZaduve::IsOpenLimited(CZqxOptions* limits, int volume, CZqxError* error) {
    if (limits == nullptr) return 0;
    CAutoLock lock(&queryLock);

    // Opening orders that traded; working orders without a fill and closes never count.
    int64_t opened = 0;
    int64_t opens = 0;
    const CZqxOrder* list = reinterpret_cast<const CZqxOrder*>(orders.GetPtr());
    for (int32_t i = 0; i < orders.GetNum(); ++i) {
        const CZqxOrder& o = list[i];
        // A partly filled order counts with its traded lots: 4 of 10 filled adds 4 to opened and
        // one to opens.
        if (o.OffsetFlag != zqx::kOpen || o.VolumeTraded <= 0) continue;
        if (limits->CffexOnly != 0 && !zqx::IsCffex(o.ExchangeID)) continue;
        opened += o.VolumeTraded;
        ++opens;
    }

    // sizeof does not evaluate its operand, so a null error is harmless here.
    char message[sizeof(error->ErrorMsg)];
    auto refuse = [error, &message](int32_t code) {
        if (error != nullptr) {
            error->ErrorCode = code;
            CopyText(error->ErrorMsg, sizeof(error->ErrorMsg), message);
        }
        return 1;
    };
    // Reaching the limit is allowed: with 8 lots opened and a limit of 10, a volume of 2 passes
    // and 3 is refused. The 64-bit sum cannot overflow.
    if (limits->MaxOpenVolume > 0 && volume + opened > limits->MaxOpenVolume) {
        std::snprintf(message, sizeof(message), kZqxTextOpenVolumeLimited, ShownCount(opened));
        return refuse(kOpenLimitedCode);
    }
    // The new order counts as one more, so 5 earlier opens under a limit of 5 refuse it.
    if (limits->MaxOpenCount > 0 && opens + 1 > limits->MaxOpenCount) {
        std::snprintf(message, sizeof(message), kZqxTextOpenCountLimited, ShownCount(opens));
        return refuse(kOpenLimitedCode);
    }
    const double preBalance = accountSummary.PreBalance;
    const double balance = accountSummary.Balance;
    // Here reaching the limit refuses: a fall from 100000 to 95000 is 5 percent and fails a limit
    // of 5. A gain gives a negative loss. The preBalance test also keeps the division from zero.
    if (limits->MaxLossPercent > 0.0 && preBalance > 0.0) {
        const double loss = (preBalance - balance) / preBalance * 100;
        if (loss >= limits->MaxLossPercent) {
            std::snprintf(message, sizeof(message), kZqxTextLossLimited, loss);
            return refuse(kLossLimitedCode);
        }
    }
    if (limits->MaxMarginPercent > 0.0 && balance > 0.0) {
        const double used = accountSummary.Margin / balance * 100;
        if (used >= limits->MaxMarginPercent) {
            std::snprintf(message, sizeof(message), kZqxTextMarginLimited, used);
            return refuse(kMarginLimitedCode);
        }
    }
    return 0;
}
