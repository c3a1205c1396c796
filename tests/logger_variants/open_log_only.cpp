// Version 1 with only Open and Log: Close, GetErrorMsg and Logs are missing.
#include "variant_trace.h"

VARIANT_GET_DLL_VERSION(1)
VARIANT_OPEN
VARIANT_LOG
