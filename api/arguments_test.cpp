#include "api/arguments.h"
#include "domain/testing/error_matchers.h"

#include <gtest/gtest.h>

#include <memory>

namespace zelmora::api {
namespace {

using ::zelmora::matchers::Raises;

using services::CallContext;
using services::Local;

// Service-shaped functions that echo what they received.
Json echoTypes(Local&, const CallContext&, const std::string& id, std::optional<std::string> note,
               bool on, int count, double amount, const Json& record) {
  return Json{{"id", id}, {"note", note ? Json(*note) : Json()}, {"on", on},
              {"count", count}, {"amount", amount}, {"record", record}};
}

int calls = 0;
void noResult(Local&, const CallContext&, const std::string&) { ++calls; }

Json list(Local&, const CallContext&, const std::vector<std::string>& ids) { return ids; }

// The handlers here never touch the database; a real Local keeps them honest anyway.
struct Fixture {
  std::unique_ptr<storage::Database> db = storage::Database::openInMemory();
  std::unique_ptr<storage::ClientStore> store = storage::ClientStore::inMemory();
  domain::FixedClock clock{0};
  Local local{*db, *store, clock};
};

Json run(const OperationHandler& h, const char* args) {
  static Fixture f;
  return h(f.local, CallContext{}, Json::parse(args)).toJson();
}

TEST(BindOperation, ConvertsEveryKindOfArgument) {
  auto h = bindOperation("echo", &echoTypes);
  EXPECT_EQ(run(h, R"(["a", "n", true, 3, 2.5, {"x": 1}])"),
            Json::parse(R"({"id": "a", "note": "n", "on": true, "count": 3, "amount": 2.5,
                            "record": {"x": 1}})"));
  // Optional and record positions may be null or missing; flags may be 0/1; an integral
  // double is an integer.
  EXPECT_EQ(run(h, R"(["a", null, 1, 3.0, 7])"),
            Json::parse(R"({"id": "a", "note": null, "on": true, "count": 3, "amount": 7.0,
                            "record": null})"));
}

TEST(BindOperation, WrongArgumentsAreRefusedBeforeTheCall) {
  calls = 0;
  auto echo = bindOperation("echo", &echoTypes);
  auto none = bindOperation("noResult", &noResult);
  const char* badEcho[] = {
      R"([])",                                // missing required text
      R"([5, null, true, 1, 1, {}])",         // number for text
      R"(["a", 5, true, 1, 1, {}])",          // number for optional text
      R"(["a", null, "sí", 1, 1, {}])",       // text for flag
      R"(["a", null, 2, 1, 1, {}])",          // 2 is not a flag
      R"(["a", null, true, 1.5, 1, {}])",     // fraction for integer
      R"(["a", null, true, 1e12, 1, {}])",    // out of range for int
      R"(["a", null, true, "3", 1, {}])",     // text for integer
      R"(["a", null, true, 1, "2", {}])",     // text for number
      R"(["a", null, true, 1, 1, {}, "extra"])",  // one argument too many
  };
  for (const char* args : badEcho) {
    try {
      run(echo, args);
      ADD_FAILURE() << "accepted " << args;
    } catch (const domain::ApiError& e) {
      EXPECT_EQ(e.status(), 400);
      EXPECT_STREQ(e.what(), "Argumentos inválidos para echo");
    }
  }
  EXPECT_THROW(run(none, R"([null])"), domain::ApiError);
  EXPECT_EQ(calls, 0);
}

TEST(BindOperation, VoidAnswersNullAndTrailingNullsAreAccepted) {
  calls = 0;
  auto none = bindOperation("noResult", &noResult);
  EXPECT_EQ(run(none, R"(["x", null, null])"), Json());
  EXPECT_EQ(calls, 1);
}

TEST(BindOperation, ListsAreCheckedElementByElement) {
  auto h = bindOperation("list", &list);
  EXPECT_EQ(run(h, R"([["a", "b"]])"), Json::parse(R"(["a", "b"])"));
  EXPECT_THROW(run(h, R"([["a", 1]])"), domain::ApiError);
  EXPECT_THROW(run(h, R"(["a"])"), domain::ApiError);
}

TEST(BindOperation, ServiceErrorsPassUnchanged) {
  auto h = bindOperation("fails", +[](Local&, const CallContext&) -> Json {
    throw domain::InvalidFieldError("Fecha inválida");
  });
  EXPECT_THAT([&] { run(h, "[]"); }, Raises<domain::InvalidFieldError>("Fecha inválida"));
}

}  // namespace
}  // namespace zelmora::api
