// For the Win32 backend's own files: the system's text for an error code.
#pragma once

#include <cstdint>

namespace zqx {

// The system's message for code, in English when the system has it, without the line break
// the system ends it with; "error <code>" when the system has no text for it. Cut to size.
void SystemErrorText(uint32_t code, char* out, uint32_t size);

}  // namespace zqx
