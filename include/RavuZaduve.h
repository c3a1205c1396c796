/// @file
/// Everything a host or a broker adapter needs from the library.
#pragma once

#include "CKWData.h"
#include "CRavuZaduve.h"
#include "EBufferPool.h"
#include "TListBuffer.h"
#include "ZqxAdapterBase.h"
#include "ZqxExport.h"
#include "ZqxHostPool.h"
#include "ZqxPlatform.h"
#include "ZqxSync.h"
#include "ZqxTaskBuilders.h"
#include "ZqxTextFields.h"
#include "ZqxTypes.h"
#include "ZqxVersion.h"
