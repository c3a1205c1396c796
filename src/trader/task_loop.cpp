// The task thread's loop: keeps the connection alive (automatic login every 10 s after a loss,
// keep-alive after 45 s of silence from this side), takes one task per pass and hands it to its
// operation, and dispatches every complete frame the server sent. Between passes it sleeps on
// the socket and the task event together until its next deadline, so a queued task or a stop
// request (both set the event) is taken at once and an idle trader costs nothing. The passes
// are the session's (task_session.h).
#include "connection/zlib_stream.h"
#include "foundation/zqx_texts.h"
#include "trader/task_session.h"

unsigned CRavuZaduve::Run_NotTask() {
    {
        // The thread's own compression streams, for every frame of the loop; ended with it.
        zqx::CThreadStreams streams;
        CTaskSession session(*this);
        session.Run();
    }
    Log(0, kZqxTextQuitTrading);
    return 0;
}
