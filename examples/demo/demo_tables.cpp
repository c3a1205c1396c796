/*
 * Turns the trader's book into four text tables: orders, trades, positions and funds. PrintBook()
 * copies each list out of the trader, makes rows of UTF-8 cells and hands them to a DemoTable,
 * which prints only when the rows are complete, since a column is as wide as its widest cell.
 * Widths count terminal columns rather than bytes, so rows with Chinese text still line up.
 */
#include "demo_tables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sample_list.h"

namespace {

// Terminal columns of a UTF-8 text: the wide East Asian characters take two.
size_t Columns(const std::string& s) {
    size_t columns = 0;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = c;
        size_t n = 1;
        // The lead byte gives the sequence length and the top bits of the code point. For "买" (E4
        // B9 B0) n is 3 and cp starts at 4; the two following bytes add six bits each and make it
        // 0x4E70, which counts as two columns.
        if (c >= 0xF0) {
            n = 4, cp = c & 0x07;
        } else if (c >= 0xE0) {
            n = 3, cp = c & 0x0F;
        } else if (c >= 0xC0) {
            n = 2, cp = c & 0x1F;
        }
        // The bound on i + k keeps a sequence cut off at the end of the text from reading past it.
        for (size_t k = 1; k < n && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        columns +=
            (cp >= 0x1100 && (cp <= 0x115F || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                              (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                              (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6)))
                ? 2
                : 1;
        i += n;
    }
    return columns;
}

std::string Pad(const std::string& s, size_t width, bool right) {
    size_t used = Columns(s);
    // The sizes are unsigned, so a text wider than the column must get no fill; a plain
    // subtraction would wrap to a huge count.
    std::string fill(width > used ? width - used : 0, ' ');
    return right ? fill + s : s + fill;
}

std::string Money(double v) {
    char text[48];
    std::snprintf(text, sizeof(text), "%.2f", v);
    return text;
}

const char* Side(char direction) {
    return direction == '0' ? "买" : "卖";
}

const char* Hedge(char hedge) {
    return hedge == '3' ? "保值" : hedge == '2' ? "套利" : hedge == '1' ? "投机" : "";
}

// Any code other than '0' and '2' is shown as a plain close.
const char* Offset(char offset) {
    return offset == '0' ? "开" : offset == '2' ? "平今" : "平";
}

}  // namespace

std::string GbkToUtf8(const char* gbk) {
    if (gbk == nullptr) return std::string();
    std::string out(2 * std::strlen(gbk) + 1, '\0');  // a GBK pair becomes at most 3 bytes
    // The converter's return value becomes the string's length, which drops the unused rest of the
    // buffer.
    out.resize(ZqxGbkToUtf8(gbk, &out[0], out.size()));
    return out;
}

std::string DemoPrice(double price) {
    char text[48];
    std::snprintf(text, sizeof(text), "%.4f", price);
    std::string s = text;
    // "0.2000" becomes "0.2". "3500.0000" loses its zeros only up to the point, which is then
    // removed on its own, so the zeros of "3500" stay.
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// The right vector needs an entry for every head, because Print() indexes both with the same
// column number.
DemoTable::DemoTable(std::string t, std::vector<std::string> h, std::vector<bool> r)
    : title(std::move(t)), heads(std::move(h)), right(std::move(r)) {}

void DemoTable::Add(std::vector<std::string> row) {
    rows.push_back(std::move(row));
}

void DemoTable::Print() const {
    // The heads set the number of columns: a shorter row is filled with blank cells, and cells
    // beyond the last head are not printed.
    std::vector<size_t> width(heads.size());
    for (size_t c = 0; c < heads.size(); ++c) {
        width[c] = Columns(heads[c]);
        for (const auto& row : rows)
            if (c < row.size() && Columns(row[c]) > width[c]) width[c] = Columns(row[c]);
    }
    std::printf("\n  %s (%zu)\n", title.c_str(), rows.size());
    std::string line = "  ";
    for (size_t c = 0; c < heads.size(); ++c)
        line += Pad(heads[c], width[c], right[c]) + "  ";
    std::printf("%s\n", line.c_str());
    for (const auto& row : rows) {
        line = "  ";
        for (size_t c = 0; c < heads.size(); ++c)
            line += Pad(c < row.size() ? row[c] : "", width[c], right[c]) + "  ";
        std::printf("%s\n", line.c_str());
    }
}

void PrintBook(CRavuZaduve& trader) {
    // A host sizes its arrays with a first call of capacity 0, then copies.
    const std::vector<CZqxOrder> orders = SampleList<CZqxOrder>(
        [&](CZqxOrder* out, unsigned n) { return trader.GetOrderList(out, n); });
    DemoTable o("orders",
                {"OrderID", "exchange", "contract", "side", "offset", "price", "lots", "traded",
                 "avg price", "time", "status"},
                {false, false, false, false, false, true, true, true, true, false, false});
    // A PriceType of '1' prints a word in place of the limit price. Status 'p' gets a fixed text
    // that is already UTF-8, while StatusMsg arrives as GBK and must be converted.
    for (const CZqxOrder& r : orders)
        o.Add({r.OrderID, r.ExchangeID, r.InstrumentID, Side(r.Direction), Offset(r.OffsetFlag),
               r.PriceType == '1' ? "市价" : DemoPrice(r.LimitPrice), std::to_string(r.VolumeTotal),
               std::to_string(r.VolumeTraded), DemoPrice(r.TradePrice), r.InsertTime,
               r.OrderStatus == 'p' ? "开盘触发单" : GbkToUtf8(r.StatusMsg)});
    o.Print();

    const std::vector<CZqxTrade> trades = SampleList<CZqxTrade>(
        [&](CZqxTrade* out, unsigned n) { return trader.GetTradeList(out, n); });
    DemoTable t(
        "trades",
        {"TradeID", "OrderID", "exchange", "contract", "side", "offset", "price", "lots", "time"},
        {false, false, false, false, false, false, true, true, false});
    for (const CZqxTrade& r : trades)
        t.Add({r.TradeID, r.OrderID, r.ExchangeID, r.InstrumentID, Side(r.Direction),
               Offset(r.OffsetFlag), DemoPrice(r.Price), std::to_string(r.Volume), r.OrderingText});
    t.Print();

    const std::vector<CZqxPosition> positions = SampleList<CZqxPosition>(
        [&](CZqxPosition* out, unsigned n) { return trader.GetPositionList(out, n); });
    DemoTable p("positions",
                {"exchange", "contract", "side", "hedge", "date", "lots", "frozen", "open price",
                 "holding price", "margin"},
                {false, false, false, false, false, true, true, true, true, true});
    // Positions are labelled long or short here, not with Side()'s buy and sell. A PositionDate
    // other than 1 or 2 is shown as covering all days.
    for (const CZqxPosition& r : positions)
        p.Add({r.ExchangeID, r.InstrumentID, r.Direction == '0' ? "多" : "空", Hedge(r.HedgeFlag),
               r.PositionDate == 2   ? "今"
               : r.PositionDate == 1 ? "昨"
                                     : "全",
               std::to_string(r.Volume), std::to_string(r.FrozenVolume), DemoPrice(r.OpenPrice),
               DemoPrice(r.PositionPrice), Money(r.Margin)});
    p.Print();

    CZqxAccountSummary s;
    trader.GetAccountSummary(&s);
    DemoTable f("funds",
                {"pre-balance", "balance", "available", "margin", "frozen cash", "commission",
                 "close profit"},
                {true, true, true, true, true, true, true});
    f.Add({Money(s.PreBalance), Money(s.Balance), Money(s.Slot3), Money(s.Margin),
           Money(s.FrozenCash), Money(s.Commission), Money(s.CloseProfitByDate)});
    f.Print();
}
