// The sample adapter's own texts for the host, as the GBK bytes the host expects (the source
// files are UTF-8, so the bytes are written out; the readable form is above each).
#pragma once

// "成功"
inline constexpr char kSampleTextSuccess[] = "\xb3\xc9\xb9\xa6";
// "接收到的数据有误"
inline constexpr char kSampleTextBadAnswer[] =
    "\xbd\xd3\xca\xd5\xb5\xbd\xb5\xc4\xca\xfd\xbe\xdd\xd3\xd0\xce\xf3";
