// The library's exception policy at the one place where it is enforced: no exception crosses
// the library's boundary in either direction, the same in every build.
//
// Callbacks (the adapter's and the host's overrides that the library calls) must not throw. The
// library calls them through a barrier: an exception escaping one ends the process there with
// std::terminate, before it can unwind through the library into whoever called the library.
// Letting it pass would hand an exception of the adapter's runtime to a host that may use
// another (a Microsoft-compiler host and this library do not share a C++ runtime), and would
// leave the library's own operation half done. The task thread's routine is one barrier (every
// callback on that thread, the adapter's own loop included); the book notices, which also run
// on the host's threads, pass through Notify.
#pragma once

#include <utility>

class CRavuZaduve;

namespace zqx {

// Library calls: the library throws nothing of its own. The operations that build texts and
// files with standard containers end in a handler where memory (or a lock) could not be had:
// the operation stops there, the book hears OnOutOfMemory (under queryLock) and the operation
// returns its failure result, as with every other allocation failure.
void CallFailed(CRavuZaduve& trader) noexcept;

// Calls the callback; one that throws ends the process here (noexcept).
template <typename Callback>
auto Barrier(Callback&& callback) noexcept -> decltype(callback()) {
    return callback();
}

// Calls one of the trader's book notices (OnOutOfMemory, OnOrdersChanged, GetQuote, ...)
// through the barrier.
template <typename Trader, typename... Params, typename... Args>
void Notify(Trader& trader, void (CRavuZaduve::*notice)(Params...), Args&&... args) noexcept {
    (trader.*notice)(std::forward<Args>(args)...);
}

}  // namespace zqx
