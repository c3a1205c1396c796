// Another interface version: everything exported, but GetDllVersion says 2.
#include "variant_trace.h"

VARIANT_GET_DLL_VERSION(2)
VARIANT_OPEN
VARIANT_CLOSE
VARIANT_GET_ERROR_MSG
VARIANT_LOG
VARIANT_LOGS
