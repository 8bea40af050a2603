// Patient, sale, payment and lab-order operations of the remote backend. Patients, sales
// and lab orders pass through the row mappers, so the screens get the same coerced
// records as from the local backend whatever shape the service sends (an order from a
// service that does not know the sale link reads with `gafa_id` null).
#include "api/remote/remote_operations.h"
#include "domain/mappers.h"

namespace zelmora::api::remote {
namespace {

using namespace ops;

// Each handler builds a path, query or body from its arguments and calls the local send, which
// unwraps the answer to a value or null. Single records then go through one of the mapping
// functions and lists through eachOf, while counts, cash answers and undoGafa are returned as they
// come. Reads of one patient or one sale first test for an empty payload, so a missing record
// stays null. Searches, counts and the lab-order lists carry a cache key; writes, single reads, a
// patient's sales and the cash operations do not.
Json cliente(const Json& payload) { return domain::toJson(domain::mapCliente(payload)); }
Json gafa(const Json& payload) { return domain::toJson(domain::mapGafaPayload(payload)); }
Json encargo(const Json& payload) { return domain::toJson(domain::mapEncargo(payload)); }

// Null and {} both count as no record; an empty array or text does not. Callers ask this before
// mapping, so that a record that does not exist reaches the screen as null and not as one mapped
// out of nothing.
bool isEmptyPayload(const Json& payload) {
  return payload.is_null() || (payload.is_object() && payload.empty());
}

// A payload that is not an array gives an empty list, so callers can loop over the result without
// a check. Otherwise the result has one mapped element per element received, in the same order.
template <typename Map>
Json eachOf(const Json& payload, Map map) {
  Json out = Json::array();
  if (!payload.is_array()) return out;
  for (const auto& element : payload) out.push_back(map(element));
  return out;
}

// Puts the context before the method so that body and key can be left out at the end. A cached
// read has no body but must still pass std::nullopt for it, or its key would land in the body's
// place.
Json send(RemoteBackend& b, const CallContext& ctx, std::string_view method,
          const std::string& path, const std::optional<Json>& body = std::nullopt,
          const std::optional<std::string>& key = std::nullopt) {
  return payloadOrNull(b.send(method, path, body, key, ctx));
}

}  // namespace

// Registers the handlers by name. Some operations take their values as separate positions and
// others as one options record, so the indexes and field names below are the contract with the
// callers.
void addRemoteSalesOperations(RemoteTable& t) {
  // No value is checked here, not even the name. The positions are fixed: dni and birth date come
  // after the notes, and a caller that skips one must pass null to keep the later ones in place.
  t["createCliente"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    return cliente(send(b, ctx, "POST", "/clientes",
                        body({{"nombre", any(args, 0)},
                              {"apellido", any(args, 1)},
                              {"telefono", any(args, 2)},
                              {"notas", any(args, 3)},
                              {"dni", any(args, 4)},
                              {"fechaNacimiento", any(args, 5)}})));
  };
  t["getCliente"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    Json payload = send(b, ctx, "GET", "/clientes/" + pathSegment(text(args, 0, "getCliente")));
    // Mapping comes only after the empty test; without it a missing patient would go through the
    // mapper like a real one.
    return isEmptyPayload(payload) ? Json() : cliente(payload);
  };
  t["updateCliente"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    std::string id = text(args, 0, "updateCliente");
    return cliente(
        send(b, ctx, "PATCH", "/clientes/" + pathSegment(id), record(args, 1, "updateCliente")));
  };
  t["searchClientes"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    // Limit and offset are part of the key, so each page is stored apart: "ana", 20, 40 gives
    // "clientes:q=ana&limit=20&offset=40".
    std::string query = buildQuery({{"q", any(args, 0)}, {"limit", any(args, 1)}, {"offset", any(args, 2)}});
    return eachOf(
        send(b, ctx, "GET", "/clientes" + query, std::nullopt, "clientes:" + withoutMark(query)),
        cliente);
  };
  t["countClientes"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    // Only the search text counts: the total covers all pages, so it has no limit or offset and
    // its key stays the same while the user pages.
    std::string query = buildQuery({{"q", any(args, 0)}});
    return send(b, ctx, "GET", "/cliente-count" + query, std::nullopt, "cliente-count:" + withoutMark(query));
  };
  t["searchHistorial"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    // The search text is argument 0 and the filters sit in a record at argument 1, unlike
    // searchClientes, which takes its limit and offset by position.
    Json options = record(args, 1, "searchHistorial");
    std::string query = buildQuery({{"q", any(args, 0)},
                                    {"limit", field(options, "limit")},
                                    {"from", field(options, "from")},
                                    {"to", field(options, "to")},
                                    {"cobro", field(options, "cobro")},
                                    {"offset", field(options, "offset")}});
    // The key keeps the "?" of the query here, while the count below drops it. Each form has to
    // stay as it is for stored answers to be found again.
    return eachOf(send(b, ctx, "GET", "/historial" + query, std::nullopt, "historial:" + query),
                  [](const Json& e) { return domain::toJson(domain::mapHistorialEntry(e)); });
  };
  t["countHistorial"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    Json options = record(args, 1, "countHistorial");
    // These are the filters of searchHistorial without limit and offset. A filter added to one has
    // to be added to the other, or the total no longer fits the list.
    std::string query = buildQuery({{"q", any(args, 0)},
                                    {"from", field(options, "from")},
                                    {"to", field(options, "to")},
                                    {"cobro", field(options, "cobro")}});
    return send(b, ctx, "GET", "/historial-count" + query, std::nullopt, "historial-count:" + withoutMark(query));
  };
  t["listGafasForCliente"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    std::string id = text(args, 0, "listGafasForCliente");
    // No key is passed, so this list is not kept for offline use, unlike the patient search.
    return eachOf(send(b, ctx, "GET", "/clientes/" + pathSegment(id) + "/gafas"), gafa);
  };
  t["getGafa"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    Json payload = send(b, ctx, "GET", "/gafas/" + pathSegment(text(args, 0, "getGafa")));
    return isEmptyPayload(payload) ? Json() : gafa(payload);
  };
  t["createGafa"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    return gafa(send(b, ctx, "POST", "/gafas", record(args, 0, "createGafa")));
  };
  t["updateGafa"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    std::string id = text(args, 0, "updateGafa");
    return gafa(send(b, ctx, "PATCH", "/gafas/" + pathSegment(id), record(args, 1, "updateGafa")));
  };
  t["undoGafa"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    // The answer is not mapped as a sale, so callers get whatever the service sends for the undo.
    return send(b, ctx, "POST", "/gafas/" + pathSegment(text(args, 0, "undoGafa")) + "/undo");
  };
  t["createCobro"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    std::string id = text(args, 0, "createCobro");
    // The answer is read as the whole sale, not as the payment just made, so the caller can
    // replace the sale it shows.
    return gafa(send(b, ctx, "POST", "/gafas/" + pathSegment(id) + "/cobros",
                     record(args, 1, "createCobro")));
  };
  t["anularCobro"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    // Both ids are read before the path is built, sale first, so a wrong sale id is reported
    // before a wrong payment id. The result is again the sale.
    std::string gafaId = text(args, 0, "anularCobro");
    std::string cobroId = text(args, 1, "anularCobro");
    return gafa(
        send(b, ctx, "POST",
             "/gafas/" + pathSegment(gafaId) + "/cobros/" + pathSegment(cobroId) + "/anular"));
  };
  t["listEncargos"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    auto state = optionalText(args, 0, "listEncargos");
    // No state and an empty state are the same case. The request then carries no status, and the
    // answer is stored as "encargos:open", the entry an explicit "open" uses too. That sharing
    // holds only while the service answers a request without status with the open orders.
    bool given = state && !state->empty();
    std::string path = "/encargos";
    if (given) path += "?status=" + formEncode(*state);
    return eachOf(
        send(b, ctx, "GET", path, std::nullopt, "encargos:" + (given ? *state : "open")),
        encargo);
  };
  // All four values are optional here: a null one, such as the sale link in gafaId, is left out of
  // the body.
  t["createEncargo"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    return encargo(send(
        b, ctx, "POST", "/encargos",
        body({{"ticket", any(args, 0)},
              {"notas", any(args, 1)},
              {"gafaId", any(args, 2)},
              {"detalles", any(args, 3)}})));
  };
  t["updateEncargo"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    std::string id = text(args, 0, "updateEncargo");
    return encargo(send(b, ctx, "PATCH", "/encargos/" + pathSegment(id), record(args, 1, "updateEncargo")));
  };
  t["listEncargosAtrasados"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    auto sucursal = optionalText(args, 0, "listEncargosAtrasados");
    // Without a branch the key ends in a bare colon, "encargos:atrasados:", and with branch "s1"
    // it is "encargos:atrasados:s1". The colon also keeps it apart from a listEncargos key, which
    // would have none after the state.
    const bool one = sucursal && !sucursal->empty();
    std::string path = "/encargos/atrasados";
    if (one) path += "?sucursal=" + formEncode(*sucursal);
    return eachOf(send(b, ctx, "GET", path, std::nullopt, "encargos:atrasados:" + (one ? *sucursal : "")),
                  encargo);
  };
  // No target state is sent: the service works out the next one, and the caller learns it from the
  // mapped order that comes back.
  t["advanceEncargo"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    return encargo(send(b, ctx, "POST",
                        "/encargos/" + pathSegment(text(args, 0, "advanceEncargo")) + "/advance"));
  };
  t["stepBackEncargo"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    return encargo(send(b, ctx, "POST",
                        "/encargos/" + pathSegment(text(args, 0, "stepBackEncargo")) + "/back"));
  };
  // The cash of a branch's day: never answered from the offline cache (a close is
  // decided by the service on what it holds now).
  t["getCaja"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    // Both filters may be missing. The path is then plain "/caja", and the service settles which
    // branch and day are meant.
    Json options = record(args, 0, "getCaja");
    return send(b, ctx, "GET",
                "/caja" + buildQuery({{"sucursalId", field(options, "sucursalId")}, {"dia", field(options, "dia")}}));
  };
  // Posts to the path that listCierresCaja reads from. The record is passed on whole, and the
  // answer is returned without mapping.
  t["cerrarCaja"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    return send(b, ctx, "POST", "/caja/cierres", record(args, 0, "cerrarCaja"));
  };
  t["listCierresCaja"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    Json options = record(args, 0, "listCierresCaja");
    return send(b, ctx, "GET", "/caja/cierres" + buildQuery({{"sucursalId", field(options, "sucursalId")}}));
  };
  t["reabrirCierreCaja"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    return send(b, ctx, "POST",
                "/caja/cierres/" + pathSegment(text(args, 0, "reabrirCierreCaja")) + "/reabrir");
  };
}

}  // namespace zelmora::api::remote
