// Identifiers of new rows: random version-4 UUIDs, lower-case hex with dashes (36 chars).
// Randomness comes from std::random_device (the OS source natively, crypto.getRandomValues
// under em++), so the core needs no crypto library for ids. No code relies on the form.
// Thread-safety: safe (each call uses its own generator state).
#pragma once

#include <string>

namespace zelmora::domain {

std::string newId();

}  // namespace zelmora::domain
