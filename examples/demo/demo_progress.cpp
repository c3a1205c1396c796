#include "demo_progress.h"

#include <unistd.h>

#include <cstdio>

namespace {

constexpr int kBarWidth = 30;
// Nothing shows for a run shorter than a second; after that a bar is redrawn at most every
// 100 ms, or a line written at once and then at most every 5 s.
constexpr std::chrono::seconds kFirstAfter(1);
constexpr std::chrono::milliseconds kBarEvery(100);
constexpr std::chrono::seconds kLineEvery(5);

}  // namespace

// last begins equal to start, so nothing is drawn until one interval has passed, except the
// closing update with done equal to total. The initialiser of last reads start, which must stay
// declared before it.
DemoProgress::DemoProgress(bool q, int n, std::string w)
    : quiet(q),
      terminal(isatty(fileno(stdout)) != 0),
      total(n),
      what(std::move(w)),
      start(std::chrono::steady_clock::now()),
      last(start) {}

void DemoProgress::Update(int done) {
    if (quiet || total <= 0) return;
    const auto now = std::chrono::steady_clock::now();
    // The last count shows only on a run that showed progress before.
    if (done >= total && !drawn) return;
    if (now - start < kFirstAfter) return;
    if (done < total && drawn &&
        now - last < (terminal ? std::chrono::milliseconds(kBarEvery)
                               : std::chrono::milliseconds(kLineEvery)))
        return;
    last = now;
    Draw(done);
}

void DemoProgress::Draw(int done) {
    const long seconds =
        static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(last - start).count());
    if (terminal) {
        // For example 7 of 20 fills 7 * 30 / 20 = 10 of 30 places. done must not exceed total, or
        // the count of dashes turns negative.
        const int filled = static_cast<int>(static_cast<long long>(done) * kBarWidth / total);
        std::printf("\r     [%s%s] %d/%d %s, %ld s", std::string(filled, '#').c_str(),
                    std::string(kBarWidth - filled, '-').c_str(), done, total, what.c_str(),
                    seconds);
    } else {
        std::printf("     %d/%d %s, %ld s\n", done, total, what.c_str(), seconds);
    }
    std::fflush(stdout);
    drawn = true;
}

void DemoProgress::Finish() {
    if (terminal && drawn) std::printf("\n");
    drawn = false;
}
