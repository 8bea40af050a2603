// SQLite's files on the browser's Origin Private File System, page by page.
//
// A SQLite VFS ("zelmora-opfs") over synchronous access handles that the worker opened
// before the module needs them (opening one is asynchronous, SQLite's calls are not):
// the worker hands the module `zelmoraOpfs`, a pool of handles by file name
// (ui/src/ipc/engine/opfsPool.ts). A file of the pool ("/optica.db", its
// "-journal", "/restaurar.db" and its journal) reads and writes its pages in place on
// OPFS, so a write stores only the pages it changed, under SQLite's own rollback
// journal, and the database is never held whole in memory. Any other file SQLite asks
// for (temporary tables, statement journals) lives in memory and is gone when closed.
// Locks are no-ops: one worker per site owns the pool (the page's Web Locks election).
// A write the browser refuses (quota, disk full) fails SQLite's write with SQLITE_FULL
// or SQLITE_IOERR; SQLite then rolls the transaction back from its journal, and
// `takeStorageFailure` tells the engine, so the operation answers in Spanish.
// Thread-safety: one thread.
#pragma once

#include <string>

namespace zelmora::wasm {

inline constexpr const char* kSinEspacio =
    "No queda espacio para guardar la óptica en este navegador: no se registró nada. Libere espacio en el "
    "disco (o borre datos de otros sitios en el navegador) y vuelva a intentarlo";
inline constexpr const char* kNoSeGuardo =
    "El navegador no pudo guardar la óptica: no se registró nada. Vuelva a intentarlo; si sigue fallando, "
    "descargue una copia de seguridad en Cuenta › Datos";

// Registers the VFS as SQLite's default, so files opened by path go to the pool.
// Idempotent.
void useOpfsVfs();

// The Spanish reason of the last storage failure since the previous call, or "".
std::string takeStorageFailure();

}  // namespace zelmora::wasm
