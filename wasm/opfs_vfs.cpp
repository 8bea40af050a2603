/*
 * Routes each SQLite file operation by a choice made once, in `xOpen`: a name the pool knows gets
 * a slot, and its reads, writes and flushes cross into JavaScript; another name gets a byte vector
 * in memory. The JavaScript helpers turn exceptions into small codes, which `note` translates for
 * SQLite while remembering the failure in a single shared variable. `takeStorageFailure` hands
 * that memory over and clears it, so it belongs after the operation it explains. `useOpfsVfs` has
 * to run before a database is opened by path.
 */
#include "wasm/opfs_vfs.h"

#include <emscripten.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <vector>

// The pool's handles live on the JavaScript side (Module.zelmoraOpfs, see the worker's
// opfsPool.ts): `slot(name)` gives a file's index or -1; `handles[i]` is its
// FileSystemSyncAccessHandle; `refuse` (a test hook) makes writes fail as a full disk
// would. Offsets travel as doubles (exact to 2^53 bytes).
EM_JS(int, zelmora_opfs_slot, (const char* name), {
  const pool = Module.zelmoraOpfs;
  return pool ? pool.slot(UTF8ToString(name)) : -1;
});

// Bytes read, or -1 on a failure.
EM_JS(int, zelmora_opfs_read, (int slot, unsigned char* ptr, int n, double at), {
  try {
    // The subarray is a view of the module's memory, so the bytes land directly in SQLite's
    // buffer. It is taken afresh at each call because growing the memory replaces HEAPU8.
    return Module.zelmoraOpfs.handles[slot].read(HEAPU8.subarray(ptr, ptr + n), { at: at });
  } catch (e) {
    Module.zelmoraOpfs.lastError = String(e && e.name || e);
    return -1;
  }
});

// 0 written; 1 no space (quota, disk full); 2 another failure.
EM_JS(int, zelmora_opfs_write, (int slot, const unsigned char* ptr, int n, double at), {
  const pool = Module.zelmoraOpfs;
  try {
    if (pool.refuse) throw new DOMException('refused by the test hook', 'QuotaExceededError');
    const written = pool.handles[slot].write(HEAPU8.subarray(ptr, ptr + n), { at: at });
    // A short write raises no exception, so the count is compared: 4096 bytes asked and 1000
    // written is reported as no space.
    return written === n ? 0 : 1;
  } catch (e) {
    pool.lastError = String(e && e.name || e);
    return e && e.name === 'QuotaExceededError' ? 1 : 2;
  }
});

EM_JS(int, zelmora_opfs_truncate, (int slot, double size), {
  const pool = Module.zelmoraOpfs;
  try {
    // Truncating to 0 is let through even under the hook, because that is how `xDelete` empties a
    // journal.
    if (pool.refuse && size > 0) throw new DOMException('refused by the test hook', 'QuotaExceededError');
    pool.handles[slot].truncate(size);
    return 0;
  } catch (e) {
    pool.lastError = String(e && e.name || e);
    return e && e.name === 'QuotaExceededError' ? 1 : 2;
  }
});

EM_JS(int, zelmora_opfs_flush, (int slot), {
  try {
    Module.zelmoraOpfs.handles[slot].flush();
    return 0;
  } catch (e) {
    Module.zelmoraOpfs.lastError = String(e && e.name || e);
    return e && e.name === 'QuotaExceededError' ? 1 : 2;
  }
});

EM_JS(double, zelmora_opfs_size, (int slot), {
  try {
    return Module.zelmoraOpfs.handles[slot].getSize();
  } catch (e) {
    return -1;
  }
});

namespace zelmora::wasm {
namespace {

// The last failure's kind: 0 none, 1 no space, 2 another.
int failure = 0;

// Maps a helper's code to SQLite's and records it. No space (1) is sticky: 1 then 2 stays 1, while
// 2 then 1 becomes 1. A success leaves the record alone, so a later rollback that works does not
// hide what caused it.
int note(int kind) {
  if (kind != 0 && failure != 1) failure = kind;
  return kind == 0 ? SQLITE_OK : kind == 1 ? SQLITE_FULL : SQLITE_IOERR;
}

// Files outside the pool, by name (unnamed ones are private to their opener).
using Bytes = std::vector<unsigned char>;
std::map<std::string, std::shared_ptr<Bytes>>& memoryFiles() {
  static std::map<std::string, std::shared_ptr<Bytes>> files;
  return files;
}

// SQLite allocates this as raw bytes and runs no constructor or destructor. The owning members are
// therefore plain pointers, set in `xOpen` and freed in `xClose`.
struct File {
  sqlite3_file base;  // first: SQLite sees a File as a sqlite3_file
  int slot;           // the pool's file, or -1 for a file in memory
  std::shared_ptr<Bytes>* memory;
  std::string* name;
  bool deleteOnClose;
};

File& self(sqlite3_file* f) { return *reinterpret_cast<File*>(f); }

// A pool handle stays open for the next `xOpen`. For a file in memory this drops one share of the
// bytes; a named one without the delete flag stays in the map and can be reopened with its
// content.
int xClose(sqlite3_file* f) {
  File& file = self(f);
  if (file.memory != nullptr) {
    if (file.deleteOnClose && file.name != nullptr) memoryFiles().erase(*file.name);
    delete file.memory;
  }
  delete file.name;
  file.memory = nullptr;
  file.name = nullptr;
  return SQLITE_OK;
}

int xRead(sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
  File& file = self(f);
  auto* bytes = static_cast<unsigned char*>(out);
  int got = 0;
  if (file.slot >= 0) {
    got = zelmora_opfs_read(file.slot, bytes, n, static_cast<double>(at));
    // Read failures bypass `note`, so `takeStorageFailure` does not report them.
    if (got < 0) return SQLITE_IOERR_READ;
  } else {
    const Bytes& data = **file.memory;
    if (at < static_cast<sqlite3_int64>(data.size())) {
      got = static_cast<int>(std::min<sqlite3_int64>(n, static_cast<sqlite3_int64>(data.size()) - at));
      std::memcpy(bytes, data.data() + at, static_cast<std::size_t>(got));
    }
  }
  // SQLite requires the missing tail to be zeroed on a short read. With 100 bytes held, reading 16
  // at offset 90 copies 10, zeroes 6 and returns SHORT_READ; at offset 200 all 16 are zeroed.
  if (got < n) {
    std::memset(bytes + got, 0, static_cast<std::size_t>(n - got));
    return SQLITE_IOERR_SHORT_READ;
  }
  return SQLITE_OK;
}

int xWrite(sqlite3_file* f, const void* in, int n, sqlite3_int64 at) {
  File& file = self(f);
  if (file.slot >= 0) {
    return note(zelmora_opfs_write(file.slot, static_cast<const unsigned char*>(in), n, static_cast<double>(at)));
  }
  Bytes& data = **file.memory;
  const auto end = static_cast<std::size_t>(at) + static_cast<std::size_t>(n);
  try {
    // Writing past the end fills the gap with zeros: 50 bytes at offset 200 of a 100-byte file
    // resize it to 250. The exception is caught here because it must not travel through SQLite's C
    // frames.
    if (data.size() < end) data.resize(end);
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  }
  std::memcpy(data.data() + at, in, static_cast<std::size_t>(n));
  return SQLITE_OK;
}

int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
  File& file = self(f);
  if (file.slot >= 0) return note(zelmora_opfs_truncate(file.slot, static_cast<double>(size)));
  (*file.memory)->resize(static_cast<std::size_t>(size));
  return SQLITE_OK;
}

int xSync(sqlite3_file* f, int) {
  File& file = self(f);
  return file.slot >= 0 ? note(zelmora_opfs_flush(file.slot)) : SQLITE_OK;
}

int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
  File& file = self(f);
  if (file.slot >= 0) {
    const double s = zelmora_opfs_size(file.slot);
    if (s < 0) return SQLITE_IOERR_FSTAT;
    *size = static_cast<sqlite3_int64>(s);
  } else {
    *size = static_cast<sqlite3_int64>((*file.memory)->size());
  }
  return SQLITE_OK;
}

int xLock(sqlite3_file*, int) { return SQLITE_OK; }
int xUnlock(sqlite3_file*, int) { return SQLITE_OK; }
// Answering that nobody holds a reserved lock lets SQLite treat a journal it finds at opening as
// left by an interrupted transaction, and roll it back.
int xCheckReservedLock(sqlite3_file*, int* out) {
  *out = 0;
  return SQLITE_OK;
}
int xFileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int xSectorSize(sqlite3_file*) { return 4096; }
// Zero promises nothing about atomic or ordered writes, so SQLite keeps its full journalling and
// syncing.
int xDeviceCharacteristics(sqlite3_file*) { return 0; }

// Version 1 tells SQLite to ignore the trailing null entries, which are the shared-memory and
// memory-mapping methods.
const sqlite3_io_methods kMethods = {
    1, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock,
    xFileControl, xSectorSize, xDeviceCharacteristics,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// Looked up by name because the default is this very VFS once registered, and asking for the
// default would make the forwarding functions call themselves.
sqlite3_vfs* fallback() { return static_cast<sqlite3_vfs*>(sqlite3_vfs_find("unix")); }

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  File& file = self(f);
  // SQLite calls `xClose` only when pMethods is set, so it stays null until the open can no longer
  // be refused.
  file.base.pMethods = nullptr;
  file.slot = name != nullptr ? zelmora_opfs_slot(name) : -1;
  file.memory = nullptr;
  file.name = nullptr;
  file.deleteOnClose = (flags & SQLITE_OPEN_DELETEONCLOSE) != 0;
  if (file.slot < 0) {
    // Only the pool's files may hold the shop: a database SQLite would otherwise
    // keep in memory under another name is refused, never silently volatile.
    if ((flags & SQLITE_OPEN_MAIN_DB) != 0) return SQLITE_CANTOPEN;
    std::shared_ptr<Bytes> bytes;
    if (name != nullptr) {
      // Openers of the same name share one vector.
      auto& slot = memoryFiles()[name];
      if (!slot) slot = std::make_shared<Bytes>();
      bytes = slot;
      file.name = new std::string(name);
    } else {
      bytes = std::make_shared<Bytes>();
    }
    file.memory = new std::shared_ptr<Bytes>(std::move(bytes));
  }
  file.base.pMethods = &kMethods;
  if (outFlags != nullptr) *outFlags = flags;
  return SQLITE_OK;
}

int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
  const int slot = zelmora_opfs_slot(name);
  if (slot < 0) {
    memoryFiles().erase(name);
    return SQLITE_OK;
  }
  // A pool file is never removed (its handle stays open): emptied, it no longer exists
  // for SQLite (xAccess), which is all a deleted journal must be.
  int rc = note(zelmora_opfs_truncate(slot, 0));
  // The flush follows the truncation so that the emptied journal is durable, since deleting the
  // journal is what commits a transaction. Either failure returns IOERR_DELETE, but `note` has
  // already kept its kind.
  if (rc == SQLITE_OK && syncDir) rc = note(zelmora_opfs_flush(slot));
  return rc == SQLITE_OK ? SQLITE_OK : SQLITE_IOERR_DELETE;
}

int xAccess(sqlite3_vfs*, const char* name, int, int* out) {
  const int slot = zelmora_opfs_slot(name);
  *out = slot >= 0 ? (zelmora_opfs_size(slot) > 0 ? 1 : 0) : (memoryFiles().count(name) != 0 ? 1 : 0);
  return SQLITE_OK;
}

// Adds the leading slash that pool names carry, so "optica.db" becomes "/optica.db". Dots and
// repeated slashes are not resolved.
int xFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  sqlite3_snprintf(size, out, "%s%s", name[0] == '/' ? "" : "/", name);
  return SQLITE_OK;
}

int xRandomness(sqlite3_vfs*, int n, char* out) { return fallback()->xRandomness(fallback(), n, out); }
int xSleep(sqlite3_vfs*, int us) { return fallback()->xSleep(fallback(), us); }
int xCurrentTime(sqlite3_vfs*, double* now) { return fallback()->xCurrentTime(fallback(), now); }
int xGetLastError(sqlite3_vfs*, int, char*) { return 0; }
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) {
  return fallback()->xCurrentTimeInt64(fallback(), now);
}

// sizeof(File) is how many bytes SQLite allocates per open file, so it must follow the struct. The
// object is not const because SQLite links its registered VFSes through it.
sqlite3_vfs kVfs = {
    2, static_cast<int>(sizeof(File)), 512, nullptr, "zelmora-opfs", nullptr,
    xOpen, xDelete, xAccess, xFullPathname,
    nullptr, nullptr, nullptr, nullptr,
    xRandomness, xSleep, xCurrentTime, xGetLastError, xCurrentTimeInt64,
    nullptr, nullptr, nullptr};

}  // namespace

void useOpfsVfs() {
  if (sqlite3_vfs_find(kVfs.zName) == &kVfs) {
    sqlite3_vfs_register(&kVfs, 1);
    return;
  }
  // Initialising first registers the built-in VFSes, which `fallback` needs, and leaves this
  // registration the last to claim the default.
  sqlite3_initialize();
  sqlite3_vfs_register(&kVfs, 1);
}

std::string takeStorageFailure() {
  // Copied before the reset, so a second call in a row returns "".
  const int kind = failure;
  failure = 0;
  return kind == 0 ? "" : kind == 1 ? kSinEspacio : kNoSeGuardo;
}

}  // namespace zelmora::wasm
