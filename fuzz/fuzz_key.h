// The connection key the frame seeds were made with (passphrase "Fuzz-passphrase").
#pragma once

#include <cstdlib>

#include "connection/frame_codec.h"

inline const ZqxDesKey* FuzzKey() {
    static ZqxDesKey key;
    static const int ready = zqx::SetConnectionKey("Fuzz-passphrase", &key);
    if (!ready) std::abort();
    return &key;
}
