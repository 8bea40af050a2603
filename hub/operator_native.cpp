// Operator listings, óptica state, backup and restore.
#include "hub/operator.h"

#include <libpq-fe.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <stdexcept>
#include <vector>

#include "hub/accounts.h"
#include "storage/postgres_migrations.h"

// POSIX leaves this declaration to the program; `runTool` copies the list from here.
extern char** environ;

namespace zelmora::hub {
namespace {

using storage::Json;

constexpr const char* kTextNoOptica = "No existe una óptica con ese id.";
constexpr const char* kTextWrongCopy = "El archivo no es una copia de esta óptica.";

struct ToolResult {
  // Stays -1 for a tool that ended without a normal exit, such as by a signal.
  int code = -1;
  std::string output;  // stdout and stderr together
};

// The URL's connection settings as the environment of the PostgreSQL tools.
std::vector<std::string> connectionEnvironment(const std::string& url, std::string* dbname) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
  if (!options) {
    std::string reason = error ? error : "";
    // The message is libpq's memory, so it is copied into `reason` before being freed.
    PQfreemem(error);
    throw std::runtime_error("La dirección de la base de datos no es válida: " + reason);
  }
  std::vector<std::string> env;
  for (PQconninfoOption* o = options; o->keyword; ++o) {
    // Settings the URL leaves out are skipped, so the tool applies its own defaults for them.
    if (!o->val || !*o->val) continue;
    if (std::string(o->keyword) == "dbname") *dbname = o->val;
    if (o->envvar) env.push_back(std::string(o->envvar) + "=" + o->val);
  }
  PQconninfoFree(options);
  return env;
}

// Runs a program found on PATH, without a shell, and waits for it to end. Throws only when it
// cannot be started; a failing exit code is returned for the caller to judge.
ToolResult runTool(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    if (entry.rfind("PG", 0) == 0) continue;  // only the URL's settings reach the tool
    envText.push_back(entry);
  }
  envText.insert(envText.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> envp, argv;
  // These pointers look into `envText`, and those of `argv` into `argText`: neither vector may
  // change from here until the spawn.
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argText = args;
  for (auto& a : argText) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("No se pudo iniciar " + args[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the child in this order: both output streams must point at the pipe before
  // its original descriptor is closed.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to drop its write end, or the read loop below would never see the end of the
  // output.
  close(fds[1]);
  ToolResult result;
  if (spawned != 0) {
    close(fds[0]);
    throw std::runtime_error("No se encontró " + args[0] + " (paquete postgresql-client)");
  }
  char buffer[4096];
  // Drained before waiting: a tool with more output than the pipe holds would block on writing and
  // never exit.
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string firstLine(const std::string& text) {
  const auto end = text.find('\n');
  // Without a newline `end` is npos and the whole text comes back.
  return text.substr(0, end);
}

}  // namespace

// Leaves the handle on the service's schema, which `restoreOptica` relies on for its own query of
// `opticas`.
std::string opticaSchema(storage::PostgresDatabase& db, const std::string& opticaId) {
  db.useSchema(storage::kHubSchema);
  const Json rows = db.select("SELECT schema_name FROM opticas WHERE id = $1", Json::array({opticaId}));
  if (rows.empty()) throw HubError(404, kTextNoOptica);
  return rows[0]["schema_name"];
}

void printOpticas(storage::PostgresDatabase& db, std::ostream& out) {
  db.useSchema(storage::kHubSchema);
  // The left joins keep an óptica without members, listed with a count of 0 and an empty owners
  // field.
  const Json rows = db.select(
      "SELECT o.id, o.schema_name, o.activo,"
      " to_char(o.created_at AT TIME ZONE 'UTC', 'YYYY-MM-DD') AS creada,"
      " COALESCE(string_agg(a.email, ',' ORDER BY a.email) FILTER (WHERE m.role = 'dueno'), '') AS duenos,"
      " count(m.account_id) AS miembros"
      " FROM opticas o LEFT JOIN memberships m ON m.optica_id = o.id LEFT JOIN accounts a ON a.id = m.account_id"
      " GROUP BY o.id ORDER BY o.created_at, o.id");
  out << "id\tnombre\testado\tcreada\tmiembros\tdueños\n";
  for (const auto& row : rows) {
    // The name lives in each óptica's own schema, so the handle moves from one to the next and
    // returns to the service's at the end. An óptica without the setting prints an empty name.
    db.useSchema(row["schema_name"].get<std::string>());
    const Json name = db.select("SELECT value FROM app_settings WHERE key = 'optica_nombre'");
    out << row["id"].get<std::string>() << '\t' << (name.empty() ? "" : name[0]["value"].get<std::string>()) << '\t'
        << (row["activo"].get<int>() == 1 ? "activa" : "desactivada") << '\t' << row["creada"].get<std::string>()
        << '\t' << row["miembros"].get<std::int64_t>() << '\t' << row["duenos"].get<std::string>() << '\n';
  }
  db.useSchema(storage::kHubSchema);
}

void printAccounts(storage::PostgresDatabase& db, std::ostream& out) {
  db.useSchema(storage::kHubSchema);
  const Json rows = db.select(
      "SELECT a.email, a.nombre, a.disabled_at IS NULL AS activa, COALESCE(locked_until > now(), false) AS bloqueada,"
      " count(m.optica_id) AS opticas"
      " FROM accounts a LEFT JOIN memberships m ON m.account_id = a.id GROUP BY a.id ORDER BY a.email");
  out << "correo\tnombre\testado\tópticas\n";
  for (const auto& row : rows) {
    // Deactivation wins over a lock: an account that is both shows "desactivada".
    const char* state = row["activa"].get<int>() != 1 ? "desactivada" : row["bloqueada"].get<int>() == 1 ? "bloqueada" : "activa";
    out << row["email"].get<std::string>() << '\t' << row["nombre"].get<std::string>() << '\t' << state << '\t'
        << row["opticas"].get<std::int64_t>() << '\n';
  }
}

void setOpticaActive(storage::PostgresDatabase& db, const std::string& opticaId, bool active) {
  db.useSchema(storage::kHubSchema);
  const auto changed =
      db.execute("UPDATE opticas SET activo = $2 WHERE id = $1", Json::array({opticaId, active ? 1 : 0}));
  // PostgreSQL counts matched rows even when the value stays the same, so 0 means an unknown id,
  // not an óptica already in that state.
  if (changed.rowsAffected == 0) throw HubError(404, kTextNoOptica);
}

void backupOptica(const std::string& url, const std::string& opticaId, const std::string& file) {
  const std::string schema = opticaSchema(*storage::PostgresDatabase::open(url), opticaId);
  std::string dbname;
  const auto env = connectionEnvironment(url, &dbname);
  const ToolResult r = runTool({"pg_dump", "--format=custom", "--no-owner", "--schema=" + schema, "--file=" + file}, env);
  if (r.code != 0) throw std::runtime_error("pg_dump falló: " + firstLine(r.output));
}

void restoreOptica(const std::string& url, const std::string& opticaId, const std::string& file) {
  auto db = storage::PostgresDatabase::open(url);
  const std::string schema = opticaSchema(*db, opticaId);
  std::string dbname;
  const auto env = connectionEnvironment(url, &dbname);

  const ToolResult list = runTool({"pg_restore", "--list", file}, env);
  if (list.code != 0) throw std::runtime_error("pg_restore no pudo leer la copia: " + firstLine(list.output));
  // The spaces around the name make the match exact: for schema "s_1", an entry of "s_12" does not
  // pass. Nothing has been changed up to here.
  if (list.output.find(" SCHEMA - " + schema + " ") == std::string::npos) throw HubError(400, kTextWrongCopy);

  const Json state = db->select("SELECT activo FROM opticas WHERE id = $1", Json::array({opticaId}));
  // Remembered so that an óptica already deactivated before the restore does not come out of it
  // active.
  const int wasActive = state[0]["activo"].get<int>();
  const std::string aside = schema + "_antes";
  setOpticaActive(*db, opticaId, false);
  // Frees the name that the rename below needs.
  db->select("SELECT zelmora_drop_schema($1) AS dropped", Json::array({aside}));
  // The copy recreates the schema under its original name, which must be vacant by then.
  db->select("SELECT zelmora_rename_schema($1, $2) AS renamed", Json::array({schema, aside}));
  std::vector<std::string> args = {"pg_restore", "--single-transaction", "--exit-on-error", "--no-owner"};
  if (!dbname.empty()) args.push_back("--dbname=" + dbname);
  args.push_back(file);
  const ToolResult r = runTool(args, env);
  if (r.code != 0) {
    // The original name has to be free again before the schema set aside can take it back.
    db->select("SELECT zelmora_drop_schema($1) AS dropped", Json::array({schema}));
    db->select("SELECT zelmora_rename_schema($1, $2) AS renamed", Json::array({aside, schema}));
    setOpticaActive(*db, opticaId, wasActive == 1);
    throw std::runtime_error("pg_restore falló (la óptica quedó como estaba): " + firstLine(r.output));
  }
  storage::migrateSchema(*db, schema, storage::postgresShopMigrations());
  // The statements below name the service's tables without a schema.
  db->useSchema(storage::kHubSchema);
  // Committed together, so the óptica reappears only once the old schema, answers and grants are
  // gone.
  db->transaction([&] {
    db->select("SELECT zelmora_drop_schema($1) AS dropped", Json::array({aside}));
    // Chosen by member, not by óptica: a member's answers for other ópticas go too.
    db->execute(
        "DELETE FROM idempotency_keys WHERE account_id IN (SELECT account_id FROM memberships WHERE optica_id = $1)",
        Json::array({opticaId}));
    // The owner's elevations were granted on the óptica as it was; the copy starts without.
    db->execute("DELETE FROM elevation_grants WHERE optica_id = $1", Json::array({opticaId}));
    db->execute("UPDATE opticas SET activo = $2 WHERE id = $1", Json::array({opticaId, wasActive}));
  });
}

}  // namespace zelmora::hub
