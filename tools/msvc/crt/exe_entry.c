/* Entry point of the console programs. */
#include <corecrt_startup.h>
#include <stdio.h>
#include <stdlib.h>

#include "crt_internal.h"

int main(int argc, char** argv, char** envp);

int mainCRTStartup(void) {
    _set_app_type(_crt_console_app);
    _configure_narrow_argv(_crt_argv_unexpanded_arguments);
    _initialize_narrow_environment();
    /* Diagnostics must reach a redirected stderr as they are written, as on a console. */
    setvbuf(stderr, NULL, _IONBF, 0);
    /* exit() runs this program's atexit table, wherever it is called from, after the main
     * thread's thread_local destructors. */
    _crt_atexit(zqx_crt_run_exit_table);
    _crt_atexit(zqx_crt_run_thread_dtors);
    if (zqx_crt_run_initializers() != 0) _exit(255);
    exit(main(*__p___argc(), *__p___argv(), _get_initial_narrow_environment()));
}
