// The indexed patient and history searches give exactly the rows, in the same order, of
// the plain scans (every patient, every sale, the same LIKE conditions), on a generated
// shop, for a few hundred random queries: pieces of real names (either order), documents,
// phones typed in groups, prescriptions, item names and codes, with letter case changed,
// accents added or dropped, LIKE wildcards, one or two letters, and texts found nowhere.
// Then again after writes of every kind that feed the index (renames, new phone, a patient
// deactivated, a prescription changed, an item renamed, a sale removed, a new patient and
// sale) and after VACUUM, which renumbers the source tables' implicit rowids.
//
// The shop is small (the test runs in `make test`) but bigger than the candidate caps of
// services/text_search.h, so both plans — read the proposed rows, or walk the order —
// are taken; the test counts that each one was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "bench/generate_sales.h"
#include "bench/generate_shop.h"
#include "domain/clock.h"
#include "domain/text.h"
#include "services/clientes.h"
#include "services/gafas.h"
#include "services/local.h"
#include "services/text_search.h"
#include "storage/client_store.h"
#include "storage/shop_database.h"
#include "storage/testing/temp_dir.h"

namespace zelmora::bench {
namespace {

namespace zs = services;
using Json = storage::Json;

class SearchEquivalence : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new storage::testing::TempDir();
    db_ = storage::openShopDatabase(dir_->path()).release();
    ShopShape shape;
    shape.items = 300;
    shape.sucursales = 2;
    shape.movements = 2000;
    shape.clientes = 1600;
    shape.gafas = 2600;
    shop_ = new GeneratedShop(generateShop(*db_, shape, {salesStep(sales_)}));
    // Patients the generator never makes: names with digits (the only names a text with
    // digits can match), carnets with letters, phones and numbers that share pieces with
    // the generated ones, one of them inactive.
    db_->execute(R"(INSERT INTO clientes (id, nombre, apellido, telefono, dni, activo, created_at) VALUES
      ('e-1', 'Rosa 2da', 'Quispe 3ro', '910000345', 'X1234567A', 1, 't'),
      ('e-2', 'Juan', 'Pérez', '9100012345', '40001234', 1, 't'),
      ('e-6', 'Juan', 'Pérez 45', NULL, NULL, 1, 't'),
      ('e-3', 'Illari', 'Cárdenas', NULL, 'AB12CD34', 1, 't'),
      ('e-4', 'José 100', 'Mamani', '910003450', NULL, 0, 't'),
      ('e-5', 'Ana', 'Quispe 4000', '51910000123', '400012', 1, 't'))");
    store_ = storage::ClientStore::inMemory().release();
    local_ = new zs::Local(*db_, *store_, clock_);
  }
  static void TearDownTestSuite() {
    delete local_;
    delete store_;
    delete shop_;
    delete db_;
    delete dir_;
  }

  static std::vector<std::string> ids(const Json& rows, const char* key = "id") {
    std::vector<std::string> out;
    for (const Json& r : rows) out.push_back(r.at(key).get<std::string>());
    return out;
  }

  // One query through both searches, compared with the plain scans.
  void compare(const std::string& q, std::mt19937& rng) {
    const std::string text = "%" + domain::trim(q) + "%";
    const std::string digits = "%" + domain::digitsOrSelf(domain::trim(q)) + "%";
    const bool blank = domain::trim(q).empty();

    const int limit = std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? 200 : 20;
    const Json clientes = toJson(zs::searchClientes(*local_, {}, q, limit));
    // The patient search compares names with their accents folded: the scan's text is
    // folded as the search folds what is typed.
    const Json clientesScan =
        db_->select(zs::clienteSearchScanSql(!blank), Json::array({domain::foldAccents(text), digits, limit}));
    EXPECT_EQ(ids(clientes), ids(clientesScan)) << "searchClientes(" << q << ")";

    Json options = Json::object();
    const int shape = std::uniform_int_distribution<int>(0, 5)(rng);
    if (shape == 1) options["cobro"] = "pendiente";
    if (shape == 2) options["limit"] = 300;
    if (shape == 3) {  // one month, as the sales screen asks
      options["from"] = "2024-06-01T05:00:00.000Z";
      options["to"] = "2024-07-01T05:00:00.000Z";
    }
    if (shape == 4) options["from"] = "2025-06-01T05:00:00.000Z";
    const std::string from = options.value("from", "");
    const std::string to = options.value("to", "");
    const int histLimit =
        options.contains("limit") ? 300 : (!from.empty() && !to.empty() ? 500 : 40);
    const Json hist = toJson(zs::searchHistorial(*local_, {}, q, options));
    std::vector<std::string> histIds;
    for (const Json& e : hist) histIds.push_back(e.at("gafa").at("id").get<std::string>());
    const Json scan =
        db_->select(zs::historialScanSql(!blank, !from.empty(), !to.empty(), shape == 1),
                    Json::array({text, digits, from, to, histLimit}));
    EXPECT_EQ(histIds, ids(scan)) << "searchHistorial(" << q << ") shape " << shape;
    ++compared_;
    // The history's own plan: the sale documents read newest first.
    const std::string t = domain::trim(q);
    if (!blank && from.empty() && to.empty() && t.find_first_of("0123456789") == std::string::npos &&
        !zs::phraseQuery(t, t).empty()) {
      ++ordered_;
    }
    if (!blank) {
      // Which plan the patient search took: the walk when a candidate list passed its cap.
      const std::size_t many =
          db_->select("SELECT 1 FROM busqueda_clientes WHERE texto LIKE $1 LIMIT 1 OFFSET " +
                          std::to_string(zs::kClientesCandidateCap),
                      Json::array({text}))
              .size();
      (many ? walked_ : proposed_)++;
    }
  }

  static std::string randomPiece(const std::string& s, std::mt19937& rng, std::size_t minLen = 1) {
    // Whole code points only, as a person types them.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
    }
    starts.push_back(s.size());
    if (starts.size() < 2) return s;
    const std::size_t n = starts.size() - 1;
    const std::size_t len = std::min(
        n, std::max<std::size_t>(minLen, std::uniform_int_distribution<std::size_t>(1, n)(rng)));
    const std::size_t at = std::uniform_int_distribution<std::size_t>(0, n - len)(rng);
    return s.substr(starts[at], starts[at + len] - starts[at]);
  }

  static std::string mangle(std::string s, std::mt19937& rng) {
    switch (std::uniform_int_distribution<int>(0, 7)(rng)) {
      case 0:  // ASCII upper case
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        break;
      case 1:  // lower case everything, accents too
        s = domain::unicodeLower(s);
        break;
      case 2: {  // accents dropped: "í" -> "i", "á" -> "a"
        const std::vector<std::pair<std::string, std::string>> plain = {
            {"á", "a"}, {"é", "e"}, {"í", "i"}, {"ó", "o"}, {"ú", "u"}, {"Í", "I"}};
        for (const auto& [from, to] : plain) {
          for (std::size_t p; (p = s.find(from)) != std::string::npos;)
            s.replace(p, from.size(), to);
        }
        break;
      }
      case 3:  // an accent added where there was none
        if (auto p = s.find('a'); p != std::string::npos) s.replace(p, 1, "á");
        break;
      case 4:  // a LIKE wildcard inside
        if (s.size() > 2)
          s[s.size() / 2] = std::uniform_int_distribution<int>(0, 1)(rng) ? '%' : '_';
        break;
      case 5:  // blanks around
        s = "  " + s + " ";
        break;
      default:
        break;
    }
    return s;
  }

  std::string randomQuery(std::mt19937& rng) {
    auto pick = [&](const char* sql) {
      const Json rows = db_->select(sql);
      const Json& row =
          rows.at(std::uniform_int_distribution<std::size_t>(0, rows.size() - 1)(rng));
      return row.begin()->is_null() ? std::string() : row.begin()->get<std::string>();
    };
    static const char* const kShort[] = {"a",  "Q", "ñ", "zq", "qu", "í", "9",
                                         "12", "%", "_", "x",  "1.", "-"};
    switch (std::uniform_int_distribution<int>(0, 16)(rng)) {
      case 0:
        return mangle(randomPiece(pick("SELECT nombre || ' ' || apellido FROM clientes"), rng, 3),
                      rng);
      case 1:
        return mangle(randomPiece(pick("SELECT apellido || ' ' || nombre FROM clientes"), rng, 3),
                      rng);
      case 2:
        return randomPiece(pick("SELECT dni FROM clientes"), rng, 3);
      case 3: {  // a phone typed in groups
        std::string t = randomPiece(pick("SELECT telefono FROM clientes"), rng, 3);
        for (std::size_t p = 3; p < t.size(); p += 4) t.insert(p, " ");
        return t;
      }
      case 4:
        return randomPiece(pick("SELECT rx FROM gafas"), rng, 2);
      case 5:
        return mangle(randomPiece(pick("SELECT nombre FROM items"), rng, 3), rng);
      case 6:
        return mangle(randomPiece(pick("SELECT codigo FROM items"), rng, 2), rng);
      case 7:
        return kShort[std::uniform_int_distribution<std::size_t>(0, std::size(kShort) - 1)(rng)];
      case 8:
        return "nadie así";
      case 9:
        return mangle(pick("SELECT nombre FROM clientes"), rng);
      case 10:
        return "";
      case 12:  // one or two digits of a phone or a document number
        return randomPiece(pick(std::uniform_int_distribution<int>(0, 1)(rng) ? "SELECT telefono FROM clientes"
                                                                               : "SELECT dni FROM clientes"),
                           rng, 1)
            .substr(0, std::uniform_int_distribution<std::size_t>(1, 2)(rng));
      case 13: {  // a piece of a phone held by many, with spaces or dashes typed anywhere
        std::string t = randomPiece(pick("SELECT telefono FROM clientes"), rng, 3).substr(0, 5);
        if (t.size() < 2) return t;
        const char* sep = std::uniform_int_distribution<int>(0, 1)(rng) ? " " : "-";
        t.insert(std::uniform_int_distribution<std::size_t>(1, t.size() - 1)(rng), sep);
        return t;
      }
      case 14:  // a surname and a digit, as names with digits are written
        return mangle(randomPiece(pick("SELECT apellido FROM clientes"), rng, 3), rng) + " " +
               std::to_string(std::uniform_int_distribution<int>(0, 9)(rng));
      case 15: {  // a document number's piece in lower case, or with a letter before it
        const std::string dni = randomPiece(pick("SELECT dni FROM clientes"), rng, 2);
        return std::uniform_int_distribution<int>(0, 1)(rng) ? domain::unicodeLower(dni) : "M-" + dni.substr(0, 4);
      }
      case 16:  // the whole document number or phone of someone
        return pick(std::uniform_int_distribution<int>(0, 1)(rng) ? "SELECT telefono FROM clientes"
                                                                  : "SELECT dni FROM clientes");
      default:
        return mangle(randomPiece(pick("SELECT apellido FROM clientes"), rng, 2), rng);
    }
  }

  static inline storage::testing::TempDir* dir_ = nullptr;
  static inline storage::Database* db_ = nullptr;
  static inline storage::ClientStore* store_ = nullptr;
  static inline GeneratedShop* shop_ = nullptr;
  static inline GeneratedSales sales_;
  static inline domain::SystemClock clock_;
  static inline zs::Local* local_ = nullptr;
  int compared_ = 0, walked_ = 0, proposed_ = 0, ordered_ = 0;
};

TEST_F(SearchEquivalence, RandomQueriesGiveTheRowsOfThePlainScan) {
  std::mt19937 rng(15);
  for (int i = 0; i < 400; ++i) compare(randomQuery(rng), rng);
  for (const char* q : {"Quispe", "a", "e", "9", "1", "%", "%%", "_", "esfera", "-1.25",
                        "Lucía Quispe", "Quispe Lucía", "LUCÍA", "lucía", "Lucia",
                        // Short texts through the pair index: ASCII case folded, accents
                        // folded in patients' names (Ñ is N there), digits, JSON
                        // punctuation, a pair found nowhere.
                        "QU", "Ñ", "Í", "é", "Z", "zq", "00", "\":", "{", "}",
                        // Digit texts that many sequential phones and documents hold, in
                        // groups as typed, and reversed names with case and accents changed.
                        "0001", "000 1", "4000", "9 100", "1.", "QUISPE lucía", "ramos quispe",
                        "Mamani Jose", "  Huaman  ",
                        // Digits in names, carnets with letters in either case, a phone of
                        // more than nine digits, its longest piece and a tenth digit, the
                        // prefix of a whole number, and a digit beside a letter.
                        "2da", "Quispe 3", "3ro Rosa", "x1234567a", "X1234567A", "ab12", "12cd", "Pérez 45",
                        "9100012345", "910001234", "100012345", "51 910 000 123", "400012", "4000 1234",
                        "José 1", "Mamani", "a1", "1a", "0", "45",
                        // Words around a space: too short on one side, two spaces, case,
                        // accents dropped, a junction inside a surname pair, three words.
                        "a Quispe", "Rosa  Quispe", "pe Ra", "uispe ramo", "QUISPE RAMOS", "Lucia Quispe",
                        "Paredes Rojas Lucía", "ía Qu", "Ana Apaza Apaza"}) {
    compare(q, rng);
  }
  EXPECT_GT(walked_, 3) << "the walk was hardly taken";
  EXPECT_GT(proposed_, 100) << "the proposed rows were hardly taken";
  EXPECT_GT(ordered_, 60) << "the history's ordered documents were hardly read";
}

// A counter types names without accents: the accent-free text finds exactly the patients
// its accented form finds, through every plan, and the plain scan agrees.
TEST_F(SearchEquivalence, AccentFreeTextsFindWhatTheAccentedOnesFind) {
  std::mt19937 rng(17);
  auto patientIds = [&](const std::string& q, int limit) {
    return ids(toJson(zs::searchClientes(*local_, {}, q, limit)));
  };
  const Json accented = db_->select(
      "SELECT nombre || ' ' || apellido AS n FROM clientes WHERE nombre || apellido GLOB '*[áéíóúüñÁÉÍÓÚÜÑ]*'");
  ASSERT_GT(accented.size(), 20u) << "the generated shop has accented names";
  int checked = 0;
  for (int i = 0; i < 120; ++i) {
    const std::string name =
        accented.at(std::uniform_int_distribution<std::size_t>(0, accented.size() - 1)(rng))["n"];
    std::string q = randomPiece(name, rng, std::uniform_int_distribution<std::size_t>(1, 8)(rng));
    if (i % 3 == 0) q = domain::unicodeLower(q);
    const std::string plain = domain::foldAccents(q);
    const int limit = i % 4 == 0 ? 200 : 20;
    const std::vector<std::string> withAccents = patientIds(q, limit);
    EXPECT_EQ(patientIds(plain, limit), withAccents) << q << " / " << plain;
    compare(plain, rng);
    if (q != plain) ++checked;
  }
  EXPECT_GT(checked, 40) << "few texts held an accent";
  // The cases a counter meets: "perez" for Pérez, "PEREZ 45", "cardenas" for Cárdenas.
  auto holds = [&](const std::string& q, const char* id) {
    const std::vector<std::string> v = patientIds(q, 200);
    return std::find(v.begin(), v.end(), id) != v.end();
  };
  EXPECT_TRUE(holds("juan perez", "e-2"));
  EXPECT_TRUE(holds("PEREZ 45", "e-6"));
  EXPECT_TRUE(holds("illari cardenas", "e-3"));
  EXPECT_TRUE(holds("Cardenas", "e-3"));
  EXPECT_TRUE(holds("cárdenas", "e-3"));
}

TEST_F(SearchEquivalence, TheIndexFollowsEveryWriteAndVacuum) {
  std::mt19937 rng(16);
  const Json some = db_->select("SELECT id FROM clientes ORDER BY id LIMIT 6");
  const std::string a = some[0]["id"], b = some[1]["id"], c = some[2]["id"];
  // The renamed patient's sales, and his old full name and an item's old code, which must
  // stop finding them at once.
  const Json before = db_->select(
      "SELECT c.nombre || ' ' || c.apellido AS nombre, (SELECT count(*) FROM gafas WHERE cliente_id = c.id) AS n "
      "FROM clientes c WHERE c.id = $1",
      Json::array({a}));
  const std::string oldName = before[0]["nombre"];
  const std::string oldCode =
      db_->select("SELECT i.codigo FROM items i WHERE i.id = (SELECT item_id FROM gafa_items ORDER BY id LIMIT 1)")[0]["codigo"];
  const std::string renamedSale =
      db_->select("SELECT gafa_id FROM gafa_items ORDER BY id LIMIT 1")[0]["gafa_id"];
  auto saleIds = [&](const std::string& q) {
    std::vector<std::string> out;
    for (const auto& e : zs::searchHistorial(*local_, {}, q, {{"limit", 100000}})) out.push_back(e.gafa->id);
    return out;
  };
  auto holds = [](const std::vector<std::string>& v, const std::string& id) {
    return std::find(v.begin(), v.end(), id) != v.end();
  };
  const Json bOld = db_->select("SELECT telefono, dni FROM clientes WHERE id = $1", Json::array({b}));
  db_->transaction([&] {
    db_->execute(
        "UPDATE clientes SET nombre = 'Ñusta', apellido = 'Yupanqui Cárdenas' WHERE id = $1",
        Json::array({a}));
    db_->execute("UPDATE clientes SET telefono = '987123654', dni = 'X1234567Z' WHERE id = $1",
                 Json::array({b}));
    db_->execute("UPDATE clientes SET activo = 0 WHERE id = $1", Json::array({c}));
    db_->execute(
        "UPDATE gafas SET rx = '{\"od\":{\"esfera\":-7.77}}' WHERE id = (SELECT id FROM gafas "
        "ORDER BY id LIMIT 1)");
    db_->execute(
        "UPDATE items SET nombre = 'Montura Única Ámbar', codigo = 'UNI-777' WHERE id = "
        "(SELECT item_id FROM gafa_items ORDER BY id LIMIT 1)");
    const std::string gone = db_->select("SELECT id FROM gafas ORDER BY id DESC LIMIT 1")[0]["id"];
    db_->execute("DELETE FROM cobros WHERE gafa_id = $1", Json::array({gone}));
    db_->execute("DELETE FROM gafa_items WHERE gafa_id = $1", Json::array({gone}));
    db_->execute("DELETE FROM gafas WHERE id = $1", Json::array({gone}));
  });
  const Json nuevo = toJson(zs::createCliente(*local_, {}, "Wilfredo", "Ticona Añazco",
                                              "951 753 852", nullptr, "70707070"));
  // A sale moved to another patient.
  db_->execute(
      "UPDATE gafas SET cliente_id = $1 WHERE id = (SELECT id FROM gafas ORDER BY id LIMIT 1 "
      "OFFSET 3)",
      Json::array({nuevo["id"]}));

  // Seventy sales of one millisecond, the newest of the shop (more than one millisecond's
  // slots in the history's order), and three with a stamp of another shape: the first
  // rows of most searches come from among them.
  db_->execute(
      "UPDATE gafas SET created_at = '2027-03-01T10:00:00.000Z' WHERE id IN (SELECT id FROM gafas ORDER BY id "
      "LIMIT 70 OFFSET 10)");
  db_->execute(
      "UPDATE gafas SET created_at = '2027-02-28 09:00' WHERE id IN (SELECT id FROM gafas ORDER BY id LIMIT 3 "
      "OFFSET 200)");
  for (const char* q : {"Ñusta", "yupanqui", "Cárdenas Ñusta", "987 123", "x1234567", "-7.77",
                        "Única", "uni-777", "Ticona", "951753", "70707070", "Wilfredo Ticona"}) {
    compare(q, rng);
  }
  EXPECT_EQ(zs::searchClientes(*local_, {}, "Ñusta").size(), 1u);
  // The new document number and phone find their patient at once, the old ones no longer.
  auto patientIds = [&](const std::string& q) {
    std::vector<std::string> out;
    for (const auto& found : zs::searchClientes(*local_, {}, q, 100000)) out.push_back(found.id);
    return out;
  };
  EXPECT_EQ(patientIds("x1234567z"), std::vector<std::string>{b});
  EXPECT_EQ(patientIds("987 123 654"), std::vector<std::string>{b});
  EXPECT_EQ(patientIds("70707070"), std::vector<std::string>{nuevo["id"].get<std::string>()});
  EXPECT_EQ(patientIds("951-753-852"), std::vector<std::string>{nuevo["id"].get<std::string>()});
  for (const char* column : {"telefono", "dni"}) {
    if (!bOld[0][column].is_string()) continue;
    const std::string old = bOld[0][column];
    EXPECT_FALSE(holds(patientIds(old), b)) << old;
    EXPECT_FALSE(holds(patientIds(old.substr(1, 5)), b) || old.size() < 6) << old;
  }
  EXPECT_EQ(static_cast<std::int64_t>(saleIds("Ñusta Yupanqui Cárdenas").size()), before[0]["n"].get<std::int64_t>());
  for (const std::string& id : saleIds(oldName)) {
    EXPECT_NE(db_->select("SELECT cliente_id FROM gafas WHERE id = $1", Json::array({id}))[0]["cliente_id"], a)
        << "the old name still finds the renamed patient's sale " << id;
  }
  for (const auto& found : zs::searchClientes(*local_, {}, oldName, 1000)) EXPECT_NE(found.id, a);
  EXPECT_TRUE(holds(saleIds("UNI-777"), renamedSale));
  EXPECT_FALSE(holds(saleIds(oldCode), renamedSale)) << oldCode;
  // The renamed item's sales are found by its new name.
  EXPECT_FALSE(zs::searchHistorial(*local_, {}, "Montura Única").empty());

  // Sixty patients created one right after another in one place (their documents' ids
  // close the gap there and the neighbourhood is numbered again), each with a phone and a
  // number that share pieces with the others.
  db_->transaction([&] {
    for (int i = 0; i < 60; ++i) {
      const std::string n = std::to_string(100 + i);
      db_->execute(
          "INSERT INTO clientes (id, nombre, apellido, telefono, dni, activo, created_at) "
          "VALUES ($1, 'Rosa', 'Quispe Ramos', $2, $3, 1, 't')",
          Json::array({"zz-" + n, "96" + n + "4321", "7" + n + "5555"}));
    }
  });
  for (const char* q : {"Rosa Quispe Ramos", "ramos quispe rosa", "964321", "1334321", "96 13",
                        "71305", "5555", "R", "zz", "Quispe Ramos 1"}) {
    compare(q, rng);
  }

  db_->execute("VACUUM");
  for (int i = 0; i < 80; ++i) compare(randomQuery(rng), rng);
  for (const char* q : {"Ñusta", "x1234567", "-7.77", "uni-777", "Ticona"}) compare(q, rng);

  // The external-content indexes agree with their documents.
  db_->execute(
      "INSERT INTO busqueda_clientes_fts (busqueda_clientes_fts) VALUES ('integrity-check')");
  db_->execute("INSERT INTO busqueda_gafas_fts (busqueda_gafas_fts) VALUES ('integrity-check')");
  db_->execute("INSERT INTO busqueda_clientes_digitos_fts (busqueda_clientes_digitos_fts) VALUES ('integrity-check')");
  EXPECT_EQ(db_->select("SELECT count(*) AS n FROM busqueda_clientes")[0]["n"],
            db_->select("SELECT count(*) AS n FROM clientes")[0]["n"]);
  EXPECT_EQ(db_->select("SELECT count(*) AS n FROM busqueda_gafas")[0]["n"],
            db_->select("SELECT count(*) AS n FROM gafas")[0]["n"]);
}

// With table statistics (a shop that ran ANALYZE) the history listing must still walk the
// sales newest first and stop at its limit: reading every patient first (a scan, or a
// Bloom filter built from them) costs the whole shop on every call.
TEST_F(SearchEquivalence, HistoryListingWalksSalesNewestFirstWithStatistics) {
  db_->execute("ANALYZE");
  for (bool query : {false, true}) {
    for (bool from : {false, true}) {
      const std::string sql = zs::historialSql(query, from, false, false);
      std::string plan;
      for (const Json& row : db_->select("EXPLAIN QUERY PLAN " + sql)) {
        plan += row.at("detail").get<std::string>() + "\n";
      }
      EXPECT_EQ(plan.find("BLOOM FILTER"), std::string::npos) << plan;
      EXPECT_EQ(plan.find("SCAN c\n"), std::string::npos) << plan;
      EXPECT_NE(plan.find("idx_gafas_created"), std::string::npos) << plan;
    }
  }
}

}  // namespace
}  // namespace zelmora::bench
