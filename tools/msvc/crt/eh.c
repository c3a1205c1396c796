/* std::uncaught_exceptions: how many exceptions this thread has thrown and not yet caught. The
 * count is kept by the runtime that throws and catches them (ucrtbase.dll), which hands out its
 * address; the Microsoft runtime's own accessor lives in vcruntime140.dll, which is not a system
 * DLL. */
int* __cdecl __processing_throw(void);

int __cdecl __uncaught_exceptions(void) {
    return *__processing_throw();
}
