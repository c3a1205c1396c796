/*
 * Supplies the ready-made starting data of a session and prices the commission of a single lot.
 * Each default contract starts from one shared builder and then has its own rates overwritten, so
 * a value not set here keeps the default of its struct. The results are returned by value, with no
 * shared state, and callers may change them freely before a session starts.
 */
#include "market_config.h"

namespace zqxsim {

namespace {

// Gives all three hedge slots the same by-money margin for both sides. The by-volume margins,
// commissions and stop distances stay 0 unless the caller sets them afterwards.
SimContractSpec Contract(const char* exchange, const char* instrument, int32_t multiple,
                         double tick, double preSettlement, double marginByMoney) {
    SimContractSpec c;
    c.exchange = exchange;
    c.instrument = instrument;
    c.volumeMultiple = multiple;
    c.priceTick = tick;
    c.preSettlement = preSettlement;
    for (SimMarginRate& m : c.margin) {
        m.longByMoney = marginByMoney;
        m.shortByMoney = marginByMoney;
    }
    return c;
}

}  // namespace

bool SimIsStockExchange(const std::string& exchange) {
    return exchange == "SHSE-A" || exchange == "SZSE-A" || exchange == "SHSE-B" ||
           exchange == "SZSE-B";
}

// An offset other than '1' or '2' is charged at the open rates. The two parts add up: closing one
// rb2505 lot today at 3500 costs 3500 * 10 * 0.0002 + 0 = 7.
double SimCommissionPerLot(const SimContractSpec& spec, char offset, double price) {
    const SimCommissionRate& rate = spec.commission;
    double byMoney = rate.openByMoney;
    double byVolume = rate.openByVolume;
    if (offset == '2') {
        byMoney = rate.closeTodayByMoney;
        byVolume = rate.closeTodayByVolume;
    } else if (offset == '1') {
        byMoney = rate.closeByMoney;
        byVolume = rate.closeByVolume;
    }
    return price * spec.volumeMultiple * byMoney + byVolume;
}

std::vector<SimContractSpec> SimDefaultContracts() {
    std::vector<SimContractSpec> list;

    SimContractSpec rb = Contract("SHFE", "rb2505", 10, 1, 3500, 0.1);
    // Only the hedge slot changes, so at 3500 a hedge lot needs 2800 and a speculation or
    // arbitrage lot 3500.
    rb.margin[1].longByMoney = rb.margin[1].shortByMoney = 0.08;
    rb.commission.openByMoney = 0.0001;
    rb.commission.closeByMoney = 0.0001;
    rb.commission.closeTodayByMoney = 0.0002;
    rb.stopLossTicks[0] = rb.stopLossTicks[1] = 10;
    rb.takeProfitTicks[0] = rb.takeProfitTicks[1] = 20;
    rb.trailingTicks[0] = rb.trailingTicks[1] = 5;
    list.push_back(rb);

    SimContractSpec index = Contract("CFFEX", "IF2503", 300, 0.2, 3900, 0.12);
    index.commission.openByMoney = 0.000023;
    index.commission.closeByMoney = 0.000023;
    index.commission.closeTodayByMoney = 0.000345;
    index.lotsPerStep = 1;
    list.push_back(index);

    SimContractSpec sugar = Contract("CZCE", "SR505", 10, 1, 5800, 0.07);
    // The close-today rates stay 0. The ledger turns offset '2' into '1' outside SHFE before it
    // prices an order, so the plain close rate of 3 per lot applies.
    sugar.commission.openByVolume = 3;
    sugar.commission.closeByVolume = 3;
    list.push_back(sugar);

    // Stocks: the whole value is held (a long-only "margin" of 1), shares are lots.
    SimContractSpec stock = Contract("SHSE-A", "600000", 1, 0.01, 10, 0);
    for (SimMarginRate& m : stock.margin)
        m.longByMoney = 1;
    stock.commission.openByMoney = 0.0003;
    stock.commission.closeByMoney = 0.0003;
    stock.commission.closeTodayByMoney = 0.0003;
    stock.maxStepTicks = 3;
    stock.lotsPerStep = 500;
    list.push_back(stock);
    return list;
}

SimMarketAccount SimDefaultAccount(const std::string& account, const std::string& password) {
    SimMarketAccount a;
    a.account = account;
    a.password = password;
    a.exchangeAccounts = {{"SHFE", "88" + account, ""},
                          {"CFFEX", "99" + account, ""},
                          {"CZCE", "77" + account, ""},
                          {"SHSE-A", "A" + account, "SEAT01"}};
    return a;
}

SimMarketConfig SimDefaultMarketConfig() {
    SimMarketConfig config;
    config.contracts = SimDefaultContracts();
    return config;
}

}  // namespace zqxsim
