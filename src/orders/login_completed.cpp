// The end of the login as the adapter sees it: the host gets the stop and pending lists, then
// one "4|" on each event channel.
#include "CRavuZaduve.h"
#include "foundation/callback_barrier.h"

void CRavuZaduve::LoginCompleted() {
    // Held throughout, so no pending or stop change slips in between the lists and the markers.
    CAutoLock lock(&queryLock);
    SetLogStatus(ZQX_LOGIN_COMPLETED);
    LogStops();
    LogPendings();
    zqx::Notify(*this, &CRavuZaduve::OnAccountChanged);
    Log(3008, "4|");
    Log(3009, "4|");
    Log(3010, "4|");
}
