// The offline indicator: one process-wide flag, true while the remote backend answers
// reads from its offline cache.
//
// Owns: the flag (initially false) and its subscribers.
// Guarantees: `setOffline` calls every subscriber only when the value changes;
//   `subscribeOffline` calls the new subscriber at once with the current value and
//   returns a function that unsubscribes it (calling it twice is harmless).
// Who moves it: the remote client sets it; selecting the local backend clears it; the
//   dispatcher copies it into every answer so the page's shell can show it.
// Thread-safety: safe from several threads. Subscribers are called outside the lock,
//   on the thread that changed the value, so a subscriber may call back into this
//   module; it must not block for long.
#pragma once

#include <functional>

namespace zelmora::api {

bool isOffline();
void setOffline(bool value);

using OfflineSubscriber = std::function<void(bool)>;
using Unsubscribe = std::function<void()>;
Unsubscribe subscribeOffline(OfflineSubscriber callback);

}  // namespace zelmora::api
