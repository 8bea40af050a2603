// Patients (`Cliente`) and the history search over their sales.
//
// Patients are shared by every branch. Names are required and stored trimmed; phone,
// document and birth date are stored in their normalised forms (blank: NULL). The local
// backend never deactivates a patient; inactive rows (from elsewhere) are left out of
// every search and cannot be updated.
// Needs: the permission check (`pacientes.write` for writes), the sale assembly for the
//   history search (three statements whatever the number of hits).
// Guarantees: guard first, every field validated before the single write.
// Thread-safety: none (database worker only).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "domain/records.h"
#include "services/input_fields.h"
#include "services/local.h"
#include "services/text_search.h"

namespace zelmora::services {

inline constexpr const char* kClienteNombreObligatorio = "Nombre obligatorio";
inline constexpr const char* kApellidoObligatorio = "Apellido obligatorio";
inline constexpr const char* kClienteNoEncontradoMsg = "Cliente no encontrado";

// A new patient as the page sends it (positional: nombre, apellido, telefono, notas, dni,
// fechaNacimiento; the optional ones may be null or left out), read once; reading never
// fails. A value that is not text reads as blank: an empty name (refused by the
// operation), no notes. Phone, document and date keep their validator's verdict.
struct ClienteInput {
  ClienteInput() = default;  // not an aggregate: see services/input_fields.h
  std::string nombre;    // trimmed; "" is refused
  std::string apellido;  // trimmed; "" is refused
  Checked<std::optional<std::string>> telefono;
  Checked<std::optional<std::string>> dni;
  Checked<std::optional<std::string>> fechaNacimiento;
  std::optional<std::string> notas;  // trimmed; blank is none
};
ClienteInput clienteInputFromArgs(const Json& nombre, const Json& apellido, const Json& telefono,
                                  const Json& notas, const Json& dni, const Json& fechaNacimiento);

domain::Cliente createCliente(Local& local, const CallContext& ctx, const ClienteInput& input);
inline domain::Cliente createCliente(Local& local, const CallContext& ctx, const Json& nombre,
                                     const Json& apellido, const Json& telefono = Json(),
                                     const Json& notas = Json(), const Json& dni = Json(),
                                     const Json& fechaNacimiento = Json()) {
  return createCliente(local, ctx,
                       clienteInputFromArgs(nombre, apellido, telefono, notas, dni, fechaNacimiento));
}
// The patient whatever its `activo`, or none.
std::optional<domain::Cliente> getCliente(Local& local, const CallContext& ctx, const std::string& id);
// A change to a patient (any of nombre, apellido, telefono, dni, fechaNacimiento, notas),
// read once; reading never fails. A missing key keeps the stored value; a present one,
// null included, is the new value: null, blanks or a value that is not text clear an
// optional field and leave a name empty (refused). Phone, document and date keep their
// validator's verdict.
struct ClientePatch {
  ClientePatch() = default;  // not an aggregate: see services/input_fields.h
  std::optional<std::string> nombre;    // trimmed
  std::optional<std::string> apellido;  // trimmed
  Patch<Checked<std::string>> telefono;
  Patch<Checked<std::string>> dni;
  Patch<Checked<std::string>> fechaNacimiento;
  Patch<std::string> notas;             // trimmed
};
ClientePatch clientePatchFromJson(const Json& patch);

domain::Cliente updateCliente(Local& local, const CallContext& ctx, const std::string& id,
                              const ClientePatch& patch);
inline domain::Cliente updateCliente(Local& local, const CallContext& ctx, const std::string& id,
                                     const Json& patch) {
  return updateCliente(local, ctx, id, clientePatchFromJson(patch));
}
// Active patients by surname then name; the query matches names (either order), the
// document, or the phone's digits. limit defaults to 20; `offset` skips that many of the
// list's first patients (a later page: only its own rows come back).
std::vector<domain::Cliente> searchClientes(Local& local, const CallContext& ctx, const Json& query = Json(),
                                            const Json& limit = Json(), const Json& offset = Json());
// How many active patients searchClientes finds for this query without a limit (a
// number): the true total the patients' list shows while it reads a page at a time.
Json countClientes(Local& local, const CallContext& ctx, const Json& query = Json());
// Sales with their patients (entries of kind `gafa`), newest first.
// options: {from?, to?, limit?, cobro?: "pendiente", offset?}; limit defaults to 500 with
// both dates, else 40; `offset` skips that many of the first sales (a later page: only
// its own sales are completed and returned).
std::vector<domain::HistorialEntry> searchHistorial(Local& local, const CallContext& ctx,
                                                    const Json& query = Json(), const Json& options = Json());
// How many sales searchHistorial finds for this query and options without a limit (a
// number): the true total the sales list shows ("1.234 ventas") while it reads a page at
// a time.
Json countHistorial(Local& local, const CallContext& ctx, const Json& query = Json(), const Json& options = Json());

// The statement of searchClientes: $1 text pattern (accents folded, domain::foldAccents:
// names are compared folded, as the documents hold them), $2 digit pattern, $3 limit, $4 / $5
// the pair index's queries of $1 / $2 (pairsQuery). `text` / `digits`: which index
// serves $1 / $2 (textIndexFor, services/text_search.h); they change the plan, never the
// rows. On PostgreSQL the search documents carry their own trigram index, so both are
// read directly.
// `oneText`: $1 and $2 are the same pattern (a text without digits), so a short text is
// looked up once in both columns of the pair index.
std::string clienteSearchSql(bool query, TextIndex text = TextIndex::kTrigram,
                             TextIndex digits = TextIndex::kTrigram,
                             storage::Engine e = storage::Engine::Sqlite, bool oneText = false);
// The patient search walking the documents in list order (their ids follow it) through
// one index, stopping at the limit: the parameters of clienteSearchSql, and
//   kPhrase: $6 the phrase of a text of words (phraseQuery of the text with itself) in the
//            trigram index;
//   kPairs:  $6 the pair index's query of a one- or two-character text, over the columns
//            its patterns go to (clientePairsQuery);
//   kDigits: $6 the digit index's query of a text with digits (clienteDigitsQuery), and
//            the patients whose names hold a digit, through their own partial index;
//   kDigitsShortPhone: the same, the one or two digits of the text looked up in the pair
//            index's phones instead ($7, clientePairsQuery);
//   kSpaced: $6 the word index's query of a text of words with a space inside
//            (spacedQuery).
// Each source gives at most `limit` patients that pass every condition, in list order;
// the first `limit` of them all, sorted, are the answer.
enum class ClienteWalk { kPhrase, kPairs, kDigits, kDigitsShortPhone, kSpaced };
std::string clienteWalkSql(ClienteWalk walk);
std::string clienteOrderedSql();  // clienteWalkSql(kPhrase)
// The same search as a plain scan of every patient: the rows the indexed plan must give.
std::string clienteSearchScanSql(bool query, storage::Engine e = storage::Engine::Sqlite);

// How the history search walks its order when a text proposes many sales: down the
// dates, or through the sale documents kept in that order (migration 22) — those the
// phrase query $8 proposes (phraseQuery), or all of them in order, matched on their text.
enum class HistoryWalk { kDates, kPhrase, kDocuments };

// The first statement of the history search for a filter shape (fixed fragments):
// $1 text pattern (accents folded, domain::foldAccents: every text of a sale is compared
// folded, as its documents hold it), $2 digit pattern, $3 from, $4 to, $5 limit, $6 / $7 the pair index's
// queries of $1 / $2, $9 / $10 the text pattern with its accents folded and its pair
// query (for the patients' documents, which hold names folded). Exposed for the
// benchmark, which runs the same text bare.
std::string historialSql(bool query, bool from, bool to, bool pendiente,
                         TextIndex text = TextIndex::kTrigram,
                         TextIndex digits = TextIndex::kTrigram,
                         storage::Engine e = storage::Engine::Sqlite,
                         HistoryWalk walk = HistoryWalk::kDates, bool oneText = false);
// The history search with a text through the sale documents kept in its order
// (phraseQuery, services/text_search.h), for a text that index serves and no period:
// the parameters of historialSql, $8 the documents' query. Used as it stands for a text
// without digits; historialSql walks the same way when its candidates are many.
std::string historialOrderedSql(bool pendiente);
// The same search as a plain scan of every sale: the rows the indexed plan must give.
std::string historialScanSql(bool query, bool from, bool to, bool pendiente,
                            storage::Engine e = storage::Engine::Sqlite);

// Inner step shared with the demo seed: validate and insert, no guard; joins the
// caller's transaction when there is one.
domain::Cliente recordCliente(Local& local, const ClienteInput& input);

}  // namespace zelmora::services
