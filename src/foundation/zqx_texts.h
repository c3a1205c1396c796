// The system's Chinese texts as GBK byte strings (kZqxText...). They are written readably in
// zqx_texts.def; the build generates the GBK header from it, so every compiler sees plain
// escaped bytes and no execution character set is involved.
#pragma once

#include "zqx_texts_gbk.h"
