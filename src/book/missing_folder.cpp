// The word to the user about a folder that a file could not be written into; see book_state.h.
#include <algorithm>
#include <cstdio>
#include <new>

#include "CRavuZaduve.h"
#include "book/book_state.h"
#include "foundation/zqx_texts.h"
#include "platform/zqx_file.h"

namespace zqx {

void ReportMissingFolder(CRavuZaduve* trader, const std::string& folder) {
    if (trader == nullptr || ZqxFolderExists(folder.c_str()) != 0) return;
    TraderSide* side = FindTraderSide(trader);
    if (side != nullptr) {
        std::vector<std::string>& told = side->missingFolders;
        if (std::find(told.begin(), told.end(), folder) != told.end()) return;
        try {
            told.push_back(folder);
        } catch (const std::bad_alloc&) {
            // Told again next time rather than never.
        }
    }
    char text[600];
    const int n = std::snprintf(text, sizeof(text), kZqxTextFolderMissingFormat, folder.c_str());
    if (n < 0 || static_cast<size_t>(n) >= sizeof(text)) return;  // a cut path would mislead
    trader->Log(0, text);
}

}  // namespace zqx
