/*
 * Checks the request parser and the answer builder as black boxes, with no server or database
 * behind them. The parsing tests feed raw body text to `parseRequest` and look at the resulting
 * fields, or at the status and exact message of the ApiError. The answer tests pass small lambdas
 * through `answerFor`, which runs `answerOf` and parses its text back, so they compare JSON values
 * instead of strings. The tests share no state and can run in any order.
 */
#include "api/protocol.h"

#include <gtest/gtest.h>

#include <string>

#include "domain/errors.h"
#include "storage/database.h"

namespace zelmora::api {
namespace {

TEST(ParseRequest, ReadsArgsAndContext) {
  Request r = parseRequest(
      R"({"args": [1, "dos", null], "ctx": {"actorId": "s1", "actorPin": "1234", "elevationToken": null,
           "idempotencyKey": "f3b1c2d4-9a8b-4c7d-8e6f-0a1b2c3d4e5f:2"}})");
  EXPECT_EQ(r.args, Json::parse(R"([1, "dos", null])"));
  EXPECT_EQ(r.ctx.actorId, "s1");
  EXPECT_EQ(r.ctx.actorPin, "1234");
  EXPECT_FALSE(r.ctx.elevationToken.has_value());
  EXPECT_EQ(r.ctx.idempotencyKey, "f3b1c2d4-9a8b-4c7d-8e6f-0a1b2c3d4e5f:2");
}

// Blank text returns a default Request before any JSON work, while the other bodies are parsed and
// find nothing to copy. A null "args" counts as left out, so `args` stays an empty array and not
// null.
TEST(ParseRequest, EverythingIsOptional) {
  for (const char* body : {"", "  \n", "{}", R"({"args": null})", R"({"ctx": {}})"}) {
    Request r = parseRequest(body);
    EXPECT_TRUE(r.args.is_array() && r.args.empty()) << body;
    EXPECT_FALSE(r.ctx.actorId || r.ctx.actorPin || r.ctx.elevationToken) << body;
  }
}

TEST(ParseRequest, MalformedBodiesAreRefusedWithAClearMessage) {
  struct Case {
    // A std::string and not a pointer, because the 101-character key, one over the limit, is built
    // by concatenation.
    std::string body;
    const char* message;
  };
  const Case cases[] = {
      {"{args: [", "Solicitud inválida: el cuerpo no es JSON"},
      {"[1, 2]", "Solicitud inválida: el cuerpo debe ser un objeto"},
      {"\"texto\"", "Solicitud inválida: el cuerpo debe ser un objeto"},
      {R"({"args": {"a": 1}})", "Solicitud inválida: \"args\" debe ser una lista"},
      {R"({"args": "x"})", "Solicitud inválida: \"args\" debe ser una lista"},
      {R"({"ctx": []})", "Solicitud inválida: \"ctx\" debe ser un objeto"},
      {R"({"ctx": {"actorId": 7}})", "Solicitud inválida: \"actorId\" debe ser texto"},
      {R"({"ctx": {"actorPin": 1234}})", "Solicitud inválida: \"actorPin\" debe ser texto"},
      {R"({"ctx": {"elevationToken": true}})",
       "Solicitud inválida: \"elevationToken\" debe ser texto"},
      // The key becomes a header line: a line break or a space would let it add headers.
      {R"({"ctx": {"idempotencyKey": 5}})", "Solicitud inválida: \"idempotencyKey\" debe ser texto"},
      {R"({"ctx": {"idempotencyKey": ""}})",
       "Solicitud inválida: \"idempotencyKey\" no es una clave válida"},
      {R"({"ctx": {"idempotencyKey": "a\r\nX-Actor-Id: dueno"}})",
       "Solicitud inválida: \"idempotencyKey\" no es una clave válida"},
      {R"({"ctx": {"idempotencyKey": "a b"}})",
       "Solicitud inválida: \"idempotencyKey\" no es una clave válida"},
      {R"({"ctx": {"idempotencyKey": ")" + std::string(101, 'k') + R"("}})",
       "Solicitud inválida: \"idempotencyKey\" no es una clave válida"},
  };
  // Messages are compared whole, so each body must fail at its intended check. An empty key, for
  // example, passes as text and is refused only by the character check, unlike a null one, which
  // counts as absent.
  for (const auto& c : cases) {
    try {
      parseRequest(c.body);
      ADD_FAILURE() << "accepted " << c.body;
    } catch (const domain::ApiError& e) {
      EXPECT_EQ(e.status(), 400) << c.body;
      EXPECT_STREQ(e.what(), c.message) << c.body;
    }
  }
}

TEST(ParseRequest, BodiesNestedTooDeepAreRefusedNotParsed) {
  // 90,000 levels (180 KB, well under the body limit) used to end the process on the
  // database worker with a stack overflow inside the JSON library.
  const std::string deep = std::string(90000, '[') + std::string(90000, ']');
  // The deep part sits under an unknown key, inside "args" and inside a ctx member in turn. The
  // first shows that the limit covers the whole text, even members the parser never reads.
  for (const std::string& body :
       {R"({"zz":)" + deep + R"(,"args":[]})", R"({"args":[)" + deep + "]}",
        R"({"args":[], "ctx": {"actorId":)" + deep + "}}"}) {
    try {
      parseRequest(body);
      ADD_FAILURE() << "accepted a body nested 90,000 levels";
    } catch (const domain::ApiError& e) {
      EXPECT_EQ(e.status(), 400);
      EXPECT_STREQ(e.what(), kSolicitudDemasiadoAnidada);
    }
  }
  // Ordinary nesting (a sale with lines, lens details and a prescription) stays far below.
  const std::string fine = R"({"args":[)" + std::string(90, '[') + std::string(90, ']') + "]}";
  // The brackets here nest 92 deep: 90 plus the "args" list and the outer object. "args" holds one
  // element, the outermost of the 90 arrays.
  EXPECT_EQ(parseRequest(fine).args.size(), 1u);
}

// Json is an ordered_json, whose objects compare equal only with their keys in the same order, so
// expected objects must list keys as the answer writes them.
Json answerFor(const std::function<Json()>& body, AnswerFlags flags = {}) {
  return Json::parse(answerOf("op", body, [flags] { return flags; }));
}

TEST(AnswerOf, ResultsAndFlags) {
  EXPECT_EQ(answerFor([] { return Json{{"a", 1}}; }),
            Json::parse(R"({"data": {"a": 1}, "offline": false, "elevationRefreshed": false})"));
  // A null result is still a success: "data" must be present with the value null.
  EXPECT_EQ(answerFor([] { return Json(); }, {true, true}),
            Json::parse(R"({"data": null, "offline": true, "elevationRefreshed": true})"));
}

TEST(AnswerOf, EachErrorKindKeepsItsMessageAndStatus) {
  struct Case {
    // The lambdas below spell out `-> Json` because one that only throws would deduce void and not
    // fit this type.
    std::function<Json()> body;
    const char* expectedError;
  };
  const Case cases[] = {
      {[]() -> Json { throw domain::ServiceError("Categoría no encontrada"); },
       R"({"kind": "ServiceError", "message": "Categoría no encontrada"})"},
      {[]() -> Json { throw domain::ApiError(403, "No tienes permiso"); },
       R"({"kind": "ApiError", "status": 403, "message": "No tienes permiso"})"},
      {[]() -> Json { throw domain::InvalidFieldError("Teléfono inválido"); },
       R"({"kind": "InvalidFieldError", "message": "Teléfono inválido"})"},
      {[]() -> Json { throw domain::ForbiddenError(); },
       R"({"kind": "ApiError", "status": 403, "message": "No tienes permiso"})"},
  };
  for (const auto& c : cases) {
    Json answer = answerFor(c.body);
    // Comparing the whole error object also proves that "status" is absent for kinds other than
    // ApiError.
    EXPECT_EQ(answer["error"], Json::parse(c.expectedError));
    EXPECT_FALSE(answer.contains("data"));
  }
}

TEST(AnswerOf, UnexpectedFailuresGiveAFixedMessageWithoutInternals) {
  struct Case {
    std::function<Json()> body;
    const char* message;
  };
  // The cases reach three different handlers: the database one, the std::exception one (a JSON
  // parse error lands there too) and the catch-all, for the thrown int.
  const Case cases[] = {
      {[]() -> Json { throw storage::DatabaseError("no such table: secreto at /home/x/optica.db"); },
       kErrorBaseDeDatos},
      {[]() -> Json { throw std::runtime_error("SELECT * FROM staff"); }, kErrorInesperado},
      {[]() -> Json { return Json::parse("{roto"); }, kErrorInesperado},
      {[]() -> Json { throw 42; }, kErrorInesperado},
  };
  for (const auto& c : cases) {
    Json answer = answerFor(c.body, {true, false});
    // The outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(answer["error"], (Json{{"kind", "ServiceError"}, {"message", c.message}}));
    // The flag must survive a failing body, since the flags are read again for the error answer.
    EXPECT_EQ(answer["offline"], true);
  }
}

// With the JSON library's default strict handling, dumping these bytes would throw and the answer
// would carry an error instead of "data".
TEST(AnswerOf, InvalidUtf8InAResultDoesNotBreakTheAnswer) {
  Json answer = answerFor([] { return Json(std::string("Ra\xff\xfeul")); });
  // ASSERT stops the test here, because reading a non-string as text on the next line would throw.
  ASSERT_TRUE(answer["data"].is_string());
  EXPECT_EQ(answer["data"].get<std::string>().substr(0, 2), "Ra");
}

}  // namespace
}  // namespace zelmora::api
