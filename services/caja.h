// Caja: the payments of a branch's day and its cash close ("Cerrar caja").
//
// Owns the table `cierres_caja`. Reads the payments (`cobros`, with their sale's branch)
// and never changes them.
//
// What a close covers: the branch's payments taken from its window's start (inclusive)
// to its cut (exclusive). The start is the cut of the branch's latest close in force of
// an earlier day, else the start of the day itself (a shop's first close covers its day
// only); the cut is the moment of closing, or the end of the day when a past day is
// closed the next morning. So every payment is in exactly one close: one taken after
// the day was closed goes to the next close of that branch, and the payments of a day
// nobody closed go to the branch's next close. A close keeps its figures as they were
// counted; a payment annulled or a sale undone afterwards does not change it.
// Days are the shop's local days (domain/dates.h, as the lists and exports read them).
//
// Who: the own branch's cash (the active branch of the installation, or the branch
// header of the multi-shop service) reads like the sales list, open at the counter;
// every member with `caja.cerrar` closes it. Other branches' days and closes are the
// owner's (with PINs on: the owner window open), and only the owner reopens a close
// (with the owner's PIN when PINs are on), which keeps the close, stamped, and writes
// its event.
// Expected cash is the efectivo taken and in force; Yape, Plin and cards are counted by
// their own statements, not in the drawer. No opening float is added.
// Each operation: guard, validation, one transaction (the close and its audit event).
// Thread-safety: none (database worker only).
#pragma once

#include <optional>
#include <string>

#include "services/input_fields.h"
#include "services/local.h"

namespace zelmora::services {

inline constexpr const char* kCajaYaCerrada = "La caja de este día ya está cerrada";
inline constexpr const char* kCajaCierrePosterior =
    "Ya hay un cierre de un día posterior en esta sucursal: reábrelo antes";
inline constexpr const char* kCajaDiaFuturo = "No se puede cerrar un día que aún no empieza";
inline constexpr const char* kCajaOtraSucursal = "Solo el dueño ve la caja de otras sucursales";
inline constexpr const char* kCajaContadoInvalido = "Monto contado inválido";
inline constexpr const char* kCajaNotaLarga = "La nota es demasiado larga";
inline constexpr const char* kCierreNoEncontrado = "Cierre de caja no encontrado";
inline constexpr const char* kCierreYaReabierto = "Este cierre ya fue reabierto";
inline constexpr const char* kCajaDatosInvalidos = "Datos de caja inválidos";
inline constexpr std::size_t kCajaNotaMaxBytes = 500;

// Which day of which branch, as the page sends it ({sucursalId, dia}); read once,
// reading never fails. No branch: the active one. No day: today.
struct CajaDia {
  CajaDia() = default;  // not an aggregate: see services/input_fields.h
  std::optional<std::string> sucursalId;
  Checked<std::optional<std::string>> dia;  // "AAAA-MM-DD", else "Fecha inválida"
};
CajaDia cajaDiaFromJson(const Json& opciones);

// The close as typed: the day plus the counted cash and a note.
struct CierreCajaInput {
  CierreCajaInput() = default;  // not an aggregate: see services/input_fields.h
  CajaDia dia;
  Checked<double> contado;      // >= 0, rounded to cents, else "Monto contado inválido"
  Checked<std::string> nota;    // trimmed, at most 500 bytes
};
CierreCajaInput cierreCajaInputFromJson(const Json& datos);

// The day's figures: {sucursal_id, sucursal_nombre, dia, desde, hasta, medios[{medio,
// label, cantidad, monto}], miembros[{staff_id, nombre, cantidad, monto}], anulados[...],
// total, esperado_efectivo, cobros_count, cierre (the close in force or null),
// despues (payments taken after that close on this day: they go to the next one),
// cierre_posterior (a later day of the branch is closed: this one can no longer be)}.
Json getCaja(Local& local, const CallContext& ctx, const CajaDia& dia);
inline Json getCaja(Local& local, const CallContext& ctx, const Json& opciones) {
  return getCaja(local, ctx, cajaDiaFromJson(opciones));
}

// Stores the close of the day and answers it (with its figures and the difference).
Json cerrarCaja(Local& local, const CallContext& ctx, const CierreCajaInput& input);
inline Json cerrarCaja(Local& local, const CallContext& ctx, const Json& datos) {
  return cerrarCaja(local, ctx, cierreCajaInputFromJson(datos));
}

// Closes newest day first (reopened ones too, marked), at most 90: the member's own
// branch; the owner's chosen branch ({sucursalId}) or, without one, every branch.
Json listCierresCaja(Local& local, const CallContext& ctx, const Json& opciones);

// Owner only: the close stops being in force (stamped, never deleted); the day can be
// closed again.
Json reabrirCierreCaja(Local& local, const CallContext& ctx, const std::string& id);

}  // namespace zelmora::services
