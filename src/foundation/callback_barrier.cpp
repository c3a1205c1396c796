// The handler end of the exception policy for the library's own operations.
#include "foundation/callback_barrier.h"

#include "CRavuZaduve.h"

namespace zqx {

void CallFailed(CRavuZaduve& trader) noexcept {
    CAutoLock lock(trader.GetQueryLock());
    Notify(trader, &CRavuZaduve::OnOutOfMemory);
}

}  // namespace zqx
