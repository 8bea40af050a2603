// Runs the shared table of cases (domain/testdata/*.json, format in its README) against
// the C++ helpers, once per time zone, so local-time rules hold in every zone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include "domain/testing/environment.h"
#include "domain/dates.h"
#include "domain/encargo_rules.h"
#include "domain/errors.h"
#include "domain/ids.h"
#include "domain/item_display.h"
#include "domain/mappers.h"
#include "domain/money.h"
#include "domain/roles.h"
#include "domain/rx_format.h"
#include "domain/sale_amounts.h"
#include "domain/text.h"
#include "domain/validation.h"
#include "domain/vocabulary.h"
#include "domain/whatsapp.h"

namespace zelmora::domain {
namespace {

namespace fs = std::filesystem;

// Picks the folder by precedence: ZELMORA_SOURCE_DIR at run time, then the path compiled in, then
// a relative path that works only when the test starts in the source root.
fs::path testdataDir() {
  // A set but empty variable still takes this branch and yields the relative path domain/testdata.
  if (const char* src = std::getenv("ZELMORA_SOURCE_DIR"))
    return fs::path(src) / "domain" / "testdata";
#ifdef ZELMORA_DOMAIN_TESTDATA
  // The macro has to expand to something a path can be built from, such as a quoted string.
  return ZELMORA_DOMAIN_TESTDATA;
#else
  return "domain/testdata";
#endif
}

// Local wall time "YYYY-MM-DDTHH:MM[:SS[.mmm]]" to epoch ms, through mktime (independent
// of the code under test).
std::int64_t localMs(const std::string& s) {
  // Fields start at zero because sscanf stops at the first mismatch: "2026-03-10T08:30" fills five
  // of them and leaves seconds and milliseconds at 0. The fraction is read as a plain integer, so
  // it needs three digits; ".5" would count as 5 ms.
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
  std::sscanf(s.c_str(), "%d-%d-%dT%d:%d:%d.%d", &y, &mo, &d, &h, &mi, &sec, &ms);
  std::tm tm{};
  // struct tm counts years from 1900 and months from 0, so 2026-03 becomes 126 and 2.
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = sec;
  // A negative value makes mktime work out whether daylight saving applies on that date in the
  // current TZ. Leaving 0 would claim standard time and move summer instants by an hour in zones
  // such as Europe/Madrid.
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm)) * 1000 + ms;
}
// Same parsing as localMs, but the fields are taken as UTC, so the result does not change with TZ.
// The conversion works with or without the final Z, since sscanf has stored every field before it
// gets there.
std::int64_t utcMs(const std::string& s) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
  std::sscanf(s.c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &y, &mo, &d, &h, &mi, &sec, &ms);
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = sec;
#ifdef _WIN32
  // The Windows runtime has no timegm; _mkgmtime is its counterpart.
  return static_cast<std::int64_t>(_mkgmtime(&tm)) * 1000 + ms;
#else
  return static_cast<std::int64_t>(timegm(&tm)) * 1000 + ms;
#endif
}

// Replaces the special one-key objects by the values they stand for.
Json decode(const Json& v) {
  // Recursion reaches encodings nested at any depth, and the order of the elements is kept because
  // the adapters read arguments by position.
  if (v.is_array()) {
    Json out = Json::array();
    for (const Json& x : v) out.push_back(decode(x));
    return out;
  }
  if (!v.is_object()) return v;
  // Size 1 is only a first filter: an ordinary object such as {"od": ...} matches none of the keys
  // below and falls through to the plain copy at the end.
  if (v.size() == 1) {
    const std::string key = v.begin().key();
    const Json& val = v.begin().value();
    if (key == "$num") {
      // JSON has no literal for non-finite numbers, so they travel as text. Beyond "NaN" only the
      // first character counts: a leading minus gives negative infinity, anything else positive
      // infinity.
      const std::string s = val.get<std::string>();
      if (s == "NaN") return Json(std::nan(""));
      return Json(s[0] == '-' ? -INFINITY : INFINITY);
    }
    // A discarded value stands apart from null, so an adapter can tell an undefined argument from
    // an explicit null. arg() returns the same marker for an argument the row leaves out.
    if (key == "$undefined") return Json(Json::value_t::discarded);
    if (key == "$instant") return Json(utcMs(val.get<std::string>()));
    if (key == "$local") return Json(localMs(val.get<std::string>()));
    // Goes from wall time to epoch ms through mktime and then to text through nowIso, so these
    // values rely on nowIso, which has its own entry in the registry.
    if (key == "$localIso") return Json(nowIso(localMs(val.get<std::string>())));
  }
  Json out = Json::object();
  for (auto it = v.begin(); it != v.end(); ++it) out[it.key()] = decode(it.value());
  return out;
}

// Structural equality for comparing a result with its expectation. Numbers compare by value as
// doubles, so 5 and 5.0 match, while NaN equals nothing, itself included. Object keys are looked
// up by name, so their order does not matter.
bool sameJson(const Json& a, const Json& b) {
  if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
  if (a.is_object() && b.is_object()) {
    // With equal sizes the one-way lookup below is enough: if each key of a is found in b, b has
    // no room for an extra one.
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
      auto other = b.find(it.key());
      if (other == b.end() || !sameJson(it.value(), *other)) return false;
    }
    return true;
  }
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!sameJson(a[i], b[i])) return false;
    return true;
  }
  // Strings, booleans, nulls and pairs of different kinds end here; a number against a string is
  // unequal, with no conversion.
  return a == b;
}

// An empty optional becomes JSON null, so a row states "no result" as null.
template <typename T>
Json opt(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}
// Anything that is not a string, null included, becomes empty text. Adapters for helpers that
// treat a missing value differently from "" check is_string() themselves.
std::string str(const Json& v) { return v.is_string() ? v.get<std::string>() : std::string(); }
// A value that is not a number makes get() throw; inside an adapter, runAll catches that and
// reports it as a failure of the row.
std::int64_t ms(const Json& v) { return v.get<std::int64_t>(); }
// Reads an argument that may be absent. Adapters that index a[i] directly depend on the row
// supplying that many arguments, because indexing a const array past its end is undefined.
Json arg(const Json& args, std::size_t i) {
  return i < args.size() ? args[i] : Json(Json::value_t::discarded);
}
// Accepts a month or year as a number or as text: 3 and "3" both give 3, while null, an undefined
// value and "" give no choice. Text without leading digits becomes 0, not an empty optional.
std::optional<int> chosen(const Json& v) {
  if (v.is_number()) return v.get<int>();
  if (v.is_string() && !v.get<std::string>().empty())
    return std::atoi(v.get<std::string>().c_str());
  return std::nullopt;
}
Json partsJson(const std::vector<SalePart>& parts) {
  Json out = Json::array();
  for (const auto& p : parts)
    out.push_back({{"key", p.key}, {"label", p.label}, {"amount", p.amount}});
  return out;
}
// The author's nombre and role are written even when empty, as null. sameJson compares object
// sizes, so an expected entry has to spell out both keys.
Json timelineJson(const std::vector<TimelineEntry>& entries) {
  Json out = Json::array();
  for (const auto& e : entries)
    out.push_back({{"kind", e.kind},
                   {"label", e.label},
                   {"at", e.at},
                   {"author", {{"nombre", opt(e.author.nombre)}, {"role", opt(e.author.role)}}}});
  return out;
}
// A null argument gives an empty list, since iterating JSON null visits nothing; an element that
// is not a string throws.
std::vector<std::string> strings(const Json& v) {
  std::vector<std::string> out;
  for (const Json& x : v) out.push_back(x.get<std::string>());
  return out;
}

using Fn = std::function<Json(const Json&)>;

// Maps the "fn" of a row to an adapter that unpacks the decoded argument array, calls the helper
// and turns its result into JSON. The map is built on the first call and reused for every zone, so
// adapters must not keep anything that depends on TZ. Exceptions from a helper pass through
// untouched, because runAll compares their text.
const std::map<std::string, Fn>& registry() {
  static const std::map<std::string, Fn> fns = {
      // money
      {"roundMoney", [](const Json& a) { return Json(roundMoney(a[0].get<double>())); }},
      {"formatMoney", [](const Json& a) { return Json(formatMoney(a[0].get<double>())); }},
      // sale
      {"lineAmount", [](const Json& a) { return Json(lineAmount(mapGafaItem(a[0]))); }},
      {"saleTotal", [](const Json& a) { return Json(saleTotal(mapGafaPayload(a[0]))); }},
      {"isCobroActive", [](const Json& a) { return Json(isCobroActive(mapCobro(a[0]))); }},
      {"salePaid", [](const Json& a) { return Json(salePaid(mapGafaPayload(a[0]))); }},
      {"saleBalance", [](const Json& a) { return Json(saleBalance(mapGafaPayload(a[0]))); }},
      {"isSalePending", [](const Json& a) { return Json(isSalePending(mapGafaPayload(a[0]))); }},
      {"saleBreakdown",
       [](const Json& a) { return partsJson(saleBreakdown(mapGafaPayload(a[0]))); }},
      {"isLunasEmpty",
       [](const Json& a) {
         if (a[0].is_null()) return Json(isLunasEmpty(nullptr));
         // A non-finite price cannot pass through the mapper (it drops it), which is
         // exactly what "not finite" means here.
         return Json(isLunasEmpty(parseLunas(a[0])));
       }},
      {"lunasSummary", [](const Json& a) { return Json(lunasSummary(parseLunas(a[0]))); }},
      {"saleTitle", [](const Json& a) { return Json(saleTitle(mapGafaPayload(a[0]))); }},
      {"saleTimeline",
       [](const Json& a) { return timelineJson(saleTimeline(mapGafaPayload(a[0]))); }},
      // prescription
      {"formatDiopter", [](const Json& a) { return Json(formatDiopter(a[0].get<double>())); }},
      {"isRxEyeZero",
       [](const Json& a) {
         // The row holds a single eye, but parseRx reads a whole prescription, so the eye is
         // wrapped as "od" and taken out again after parsing.
         return Json(isRxEyeZero(parseRx(Json{{"od", a[0]}}).od));
       }},
      {"isRxEmpty", [](const Json& a) { return Json(isRxEmpty(a[0])); }},
      {"formatRxEye",
       [](const Json& a) {
         return Json(formatRxEye(parseRx(Json{{"od", a[0]}}).od));
       }},
      {"formatRx", [](const Json& a) { return Json(formatRx(parseRx(a[0]))); }},
      // text
      {"formatPhone", [](const Json& a) { return Json(formatPhone(str(a[0]))); }},
      {"digitsOrSelf", [](const Json& a) { return Json(digitsOrSelf(str(a[0]))); }},
      {"splitFullName",
       [](const Json& a) {
         const auto p = splitFullName(str(a[0]));
         return Json{{"nombre", p.nombre}, {"apellido", p.apellido}};
       }},
      {"splitApellidos",
       [](const Json& a) {
         const auto p = splitApellidos(str(a[0]));
         return Json{{"primer", p.primer}, {"segundo", p.segundo}};
       }},
      {"joinWords", [](const Json& a) { return Json(joinWords(str(a[0]), str(a[1]))); }},
      {"fullName",
       [](const Json& a) { return Json(fullName(str(a[0]["nombre"]), str(a[0]["apellido"]))); }},
      {"fullNameApellidoFirst",
       [](const Json& a) {
         return Json(fullNameApellidoFirst(str(a[0]["nombre"]), str(a[0]["apellido"])));
       }},
      {"slugify", [](const Json& a) { return Json(slugify(str(a[0]))); }},
      {"foldAccents", [](const Json& a) { return Json(foldAccents(str(a[0]))); }},
      {"uniqueCode",
       [](const Json& a) { return Json(uniqueCode(str(a[0]), strings(a[1]), str(a[2]))); }},
      {"codeSuffix", [](const Json& a) { return Json(codeSuffix(ms(a[0]))); }},
      {"newId", [](const Json&) { return Json(newId()); }},
      // dates
      {"nowIso", [](const Json& a) { return Json(nowIso(ms(a[0]))); }},
      {"monthRange",
       [](const Json& a) {
         const auto r = monthRange(a[0].get<int>(), a[1].get<int>());
         return Json{{"from", r.from}, {"to", r.to}};
       }},
      {"monthRangeIfChosen",
       [](const Json& a) {
         const auto r = monthRangeIfChosen(chosen(a[0]), chosen(a[1]));
         return r ? Json{{"from", r->from}, {"to", r->to}} : Json(nullptr);
       }},
      {"parseTimestamp", [](const Json& a) { return opt(parseTimestamp(str(a[0]))); }},
      {"parseLocalDate", [](const Json& a) { return opt(parseLocalDate(str(a[0]))); }},
      {"shortDate", [](const Json& a) { return Json(shortDate(ms(a[0]), a[1].get<bool>())); }},
      {"clockTime", [](const Json& a) { return Json(clockTime(ms(a[0]))); }},
      {"dayDifference", [](const Json& a) { return Json(dayDifference(ms(a[0]), ms(a[1]))); }},
      {"formatDate", [](const Json& a) { return Json(formatDate(str(a[0]))); }},
      {"relativeDay",
       [](const Json& a) {
         const auto r = relativeDay(str(a[0]), ms(a[1]));
         return Json{{"date", r.date}, {"time", r.time}};
       }},
      {"formatWhen", [](const Json& a) { return Json(formatWhen(str(a[0]), ms(a[1]))); }},
      {"localDateKey", [](const Json& a) { return Json(localDateKey(str(a[0]))); }},
      {"daysFromToday", [](const Json& a) { return opt(daysFromToday(str(a[0]), ms(a[1]))); }},
      // item display
      {"attrText", [](const Json& a) { return Json(attrText(a[0])); }},
      {"cleanAttr", [](const Json& a) { return Json(cleanAttr(a[0], str(a[1]))); }},
      {"frameModelo", [](const Json& a) { return opt(frameModelo(str(a[0]), a[1])); }},
      {"itemDisplayName",
       [](const Json& a) { return Json(itemDisplayName(str(a[0]), str(a[1]), a[2])); }},
      {"itemAttrSummary",
       [](const Json& a) {
         const Json name = arg(a, 2);
         // Owns the text for the string_view passed below, so it must live until the call returns.
         // A missing or non-string third argument leaves it empty and the helper gets nullopt.
         std::optional<std::string> n;
         if (name.is_string()) n = name.get<std::string>();
         return Json(itemAttrSummary(str(a[0]), a[1],
                                     n ? std::optional<std::string_view>(*n) : std::nullopt));
       }},
      {"parseNumberInput",
       [](const Json& a) { return Json(parseNumberInput(str(a[0]), a[1].get<double>())); }},
      // vocabulary and roles
      {"attrTemplate", [](const Json& a) { return attrTemplate(str(a[0])); }},
      {"shapeAttrs", [](const Json& a) { return shapeAttrs(str(a[0]), arg(a, 1)); }},
      {"plantillaToTipo",
       [](const Json& a) {
         // Tested here rather than through str(), which would turn null into "" and hide the
         // difference between no template and an empty one.
         if (!a[0].is_string()) return Json(plantillaToTipo(std::nullopt));
         return Json(plantillaToTipo(a[0].get<std::string>()));
       }},
      {"nextEncargoStatus", [](const Json& a) { return opt(nextEncargoStatus(str(a[0]))); }},
      {"isDefaultCategoryCode",
       [](const Json& a) { return Json(isDefaultCategoryCode(str(a[0]))); }},
      {"isMedio", [](const Json& a) { return Json(isMedio(a[0])); }},
      {"isMontura", [](const Json& a) { return Json(isMontura(str(a[0]))); }},
      {"isRecentStockSort", [](const Json& a) { return Json(isRecentStockSort(str(a[0]))); }},
      {"isRole", [](const Json& a) { return Json(isRole(a[0])); }},
      {"isOwner", [](const Json& a) { return Json(isOwner(str(a[0]))); }},
      {"capabilitiesOf", [](const Json& a) { return Json(capabilitiesOf(str(a[0]))); }},
      {"hasCapability", [](const Json& a) { return Json(hasCapability(str(a[0]), str(a[1]))); }},
      {"canSeePurchasePrice",
       [](const Json& a) {
         return Json(canSeePurchasePrice(str(a[0]), a[1].get<bool>(), a[2].get<bool>()));
       }},
      // validation
      {"toNumber",
       [](const Json& a) {
         const Json v = arg(a, 0);
         // A row with a single argument exercises a fallback of 0.
         const double fallback = a.size() > 1 ? a[1].get<double>() : 0;
         // The discarded marker is swapped for nullptr, so an undefined or absent argument reaches
         // the helper as a null value.
         return Json(v.is_discarded() ? toNumber(nullptr, fallback) : toNumber(v, fallback));
       }},
      {"requireNumber",
       [](const Json& a) {
         const Json v = arg(a, 0);
         const std::string label = str(a[1]);
         return Json(v.is_discarded() ? requireNumber(nullptr, label) : requireNumber(v, label));
       }},
      {"normalizePhone", [](const Json& a) { return opt(normalizePhone(a[0])); }},
      {"normalizeDni", [](const Json& a) { return opt(normalizeDni(a[0])); }},
      {"normalizeDate", [](const Json& a) { return opt(normalizeDate(a[0])); }},
      {"pickOption", [](const Json& a) { return opt(pickOption(a[0], strings(a[1]), str(a[2]))); }},
      {"validateMedio", [](const Json& a) { return Json(validateMedio(a[0])); }},
      {"validateMonto",
       [](const Json& a) { return Json(validateMonto(a[0], a[1].get<double>())); }},
      {"validateCobroInput",
       [](const Json& a) {
         const auto c = validateCobroInput(a[0], a[1].get<double>());
         return Json{{"medio", c.medio}, {"monto", c.monto}};
       }},
      {"validateLunasInput", [](const Json& a) { return toJson(validateLunasInput(a[0])); }},
      {"validateRx", [](const Json& a) { return toJson(validateRx(a[0])); }},
      // lab orders
      {"whatsappNumber", [](const Json& a) { return opt(whatsappNumber(str(a[0]))); }},
      {"isEncargoAtrasado",
       [](const Json& a) {
         // Only text counts as a date; null becomes nullopt instead of the empty string str()
         // would give.
         const std::optional<std::string> fecha = a[1].is_string() ? std::optional<std::string>(str(a[1])) : std::nullopt;
         return Json(isEncargoAtrasado(str(a[0]), fecha, ms(a[2])));
       }},
  };
  return fns;
}

// Helpers only the screens have (they take functions or React-side types).
const std::set<std::string>& uiOnly() {
  // A name listed here is skipped without a failure and without being counted. A name found
  // neither here nor in the registry fails its row, which catches misspellings and helpers not yet
  // registered.
  static const std::set<std::string> names = {"groupByDay"};
  return names;
}

struct Row {
  std::string file;
  // Kept as written in the file: $local and $localIso depend on the TZ in force, so runAll decodes
  // them anew in each zone.
  Json row;
};

// Reads the table once, before any zone is set. The folder must exist, since directory_iterator
// throws otherwise.
std::vector<Row> loadRows() {
  std::vector<Row> rows;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(testdataDir()))
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  // Directory order is unspecified; sorting makes failures come out in the same order on each
  // machine.
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    std::ifstream in(f);
    // Malformed JSON throws here, so a broken table fails the test instead of being passed over.
    const Json doc = Json::parse(in);
    if (!doc.is_object() || !doc.contains("cases")) continue;  // a table of another shape
    for (const Json& r : doc["cases"]) rows.push_back({f.filename().string(), r});
  }
  return rows;
}

// Runs every row in the current zone; returns the failures as readable lines.
std::vector<std::string> runAll(const std::vector<Row>& rows, int& ran) {
  std::vector<std::string> failures;
  for (const Row& r : rows) {
    // A row without "fn" or "args" throws out of runAll and ends the test, as these reads are
    // outside the try block.
    const std::string fn = r.row.at("fn").get<std::string>();
    const auto it = registry().find(fn);
    const std::string where = r.file + " " + fn + " " + r.row.at("args").dump();
    if (it == registry().end()) {
      if (!uiOnly().count(fn)) failures.push_back(where + ": no such helper in C++");
      continue;
    }
    // Counts rows that have a C++ helper, whether they pass or fail. The counter is added to, not
    // reset, so the caller starts it at 0.
    ++ran;
    // Decoded before the try block, so an error in the encoding cannot pass for the error a row
    // expects from its helper.
    const Json args = decode(r.row.at("args"));
    try {
      const Json got = it->second(args);
      // Getting here means the helper returned, so a row that expects an error has already failed.
      if (r.row.contains("throws")) {
        failures.push_back(where + ": expected error \"" + r.row["throws"].get<std::string>() +
                           "\", got " + got.dump());
      } else if (r.row.contains("matches")) {
        // The pattern must cover the whole text, not just part of it. This form suits results that
        // differ from run to run, such as newId. A result that is not a string throws and is
        // reported below.
        if (!std::regex_match(got.get<std::string>(),
                              std::regex(r.row["matches"].get<std::string>())))
          failures.push_back(where + ": " + got.dump() + " does not match");
      } else {
        // Expectations use the same encodings as arguments, so they are decoded in the same zone.
        // In failure messages dump() prints NaN and infinities as null.
        const Json expect = decode(r.row.at("expect"));
        if (!sameJson(got, expect))
          failures.push_back(where + ": expected " + expect.dump() + ", got " + got.dump());
      }
    } catch (const std::exception& e) {
      // The message must equal "throws" exactly. JSON access errors from an adapter, or from a row
      // lacking "expect", land here as well and show up as failures.
      if (!r.row.contains("throws") || r.row["throws"].get<std::string>() != e.what())
        failures.push_back(where + ": threw \"" + e.what() + "\"");
    }
  }
  return failures;
}

// Sets TZ for the whole process while it lives and puts the former value back on destruction, also
// when a test leaves early. TZ is shared by all threads, so nothing else may rely on local time
// meanwhile.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    // Copied into a string because the pointer from getenv may stop being valid once the variable
    // changes.
    if (const char* old = std::getenv("TZ")) saved_ = old;
    // cRuntimeZone can return null for a zone the platform cannot express; the loop over zones
    // checks for that before it creates a guard.
    testing_env::setVariable("TZ", testing_env::cRuntimeZone(zone));
    // Makes the C runtime reread TZ; it has to follow the change, or conversions could go on using
    // the previous zone.
    tzset();
  }
  ~ZoneGuard() {
    // An unset TZ means the system's own zone while an empty one is commonly read as UTC, so the
    // two cases are restored differently.
    if (saved_)
      testing_env::setVariable("TZ", saved_->c_str());
    else
      testing_env::unsetVariable("TZ");
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

TEST(CaseTable, EveryRowHoldsInEveryTimeZone) {
  const auto rows = loadRows();
  // Stops the test when too few rows were loaded; otherwise an empty table would pass without
  // checking anything.
  ASSERT_GT(rows.size(), 200u) << "table not found under " << testdataDir();
  for (const char* zone :
       {"America/Lima", "Asia/Tokyo", "Europe/Madrid", "America/Santiago", "UTC"}) {
    if (testing_env::cRuntimeZone(zone) == nullptr) continue;  // not expressible on Windows
    // Must exist before runAll, which decodes local times under this TZ. It is destroyed at the
    // end of each pass, so the next zone starts from the original setting.
    ZoneGuard guard(zone);
    int ran = 0;
    // ADD_FAILURE does not stop the test, so one run lists the failing rows of all the zones it
    // tries.
    for (const std::string& f : runAll(rows, ran)) ADD_FAILURE() << "[" << zone << "] " << f;
    // Checked apart from the number of loaded rows, because rows for screen-only helpers are
    // loaded but not run.
    EXPECT_GT(ran, 200) << zone;
  }
}

// The special encodings must really produce zone-dependent instants, or the loop above
// would prove nothing about local time.
TEST(CaseTable, LocalInstantsDependOnTheZone) {
  std::int64_t lima, tokyo;
  {
    ZoneGuard g("America/Lima");
    lima = ms(decode(Json{{"$local", "2026-03-10T00:00:00.000"}}));
  }
  {
    ZoneGuard g("Asia/Tokyo");
    tokyo = ms(decode(Json{{"$local", "2026-03-10T00:00:00.000"}}));
  }
  // Lima is at UTC-5 and Tokyo at UTC+9, so the same midnight is 05:00 UTC on the 10th in Lima and
  // 15:00 UTC on the 9th in Tokyo: 14 hours, or 50,400,000 ms. If TZ changes had no effect, the
  // difference would be 0.
  EXPECT_EQ(lima - tokyo, 14 * 3600 * 1000LL);
}

}  // namespace
}  // namespace zelmora::domain
