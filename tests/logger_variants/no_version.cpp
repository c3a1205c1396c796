// The five logging functions without GetDllVersion.
#include "variant_trace.h"

VARIANT_OPEN
VARIANT_CLOSE
VARIANT_GET_ERROR_MSG
VARIANT_LOG
VARIANT_LOGS
