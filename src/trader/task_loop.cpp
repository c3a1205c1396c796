// The task thread's loop: keeps the connection alive (automatic login every 10 s after a loss,
// keep-alive after 45 s of silence from this side), takes one task per pass and hands it to its
// operation, and dispatches every complete frame the server sent. Between passes it sleeps on
// the socket and its own wake-up together until its next deadline, so a queued task or a stop
// request (both set the wake-up) is taken at once and an idle trader costs nothing. The passes
// are the session's (task_session.h).
#include "foundation/zqx_texts.h"
#include "trader/task_session.h"

unsigned CRavuZaduve::Run_NotTask() {
    {
        // The compression streams are borrowed frame by frame (zlib_stream.h): an idle trader
        // keeps none.
        CTaskSession session(*this);
        session.Run();
    }
    Log(0, kZqxTextQuitTrading);
    return 0;
}
