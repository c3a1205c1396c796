// Version 1 without Open and Log: only Close, GetErrorMsg and Logs.
#include "variant_trace.h"

VARIANT_GET_DLL_VERSION(1)
VARIANT_CLOSE
VARIANT_GET_ERROR_MSG
VARIANT_LOGS
