// Placeholders of the order and trade notices until they arrive.
#include "CRavuZaduve.h"

void CRavuZaduve::OrderChangeNotice(CZqxOrder*) {}
void CRavuZaduve::TradeNotice(CZqxContract*, CZqxTrade*) {}
