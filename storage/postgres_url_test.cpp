#include "storage/postgres_url.h"

#include <gtest/gtest.h>

namespace zelmora::storage {
namespace {

TEST(RedactedUrl, ShowsWhereTheServerIsAndNeverWhoLogsIn) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"postgresql://ana:secreto@db.local:5432/zelmora?sslmode=require", "db.local:5432/zelmora"},
      {"postgres://127.0.0.1:5432/zelmora", "127.0.0.1:5432/zelmora"},
      {"postgresql://ana@db.local/zelmora", "db.local/zelmora"},
      {"postgresql://db.local/zelmora?user=ana&password=secreto", "db.local/zelmora"},
      {"postgresql://h1:5432,h2:5433/zelmora", "h1:5432,h2:5433/zelmora"},
      // A password typed with a raw '/' or '@' (libpq wants them percent-encoded).
      {"postgresql://ana:sec/reto@db.local/zelmora", "db.local/zelmora"},
      {"postgresql://ana:se@cr/et@o@db.local:6432/zelmora", "db.local:6432/zelmora"},
      {"postgresql://ana:secreto@", ""},
      // libpq's key=value form.
      {"host=db.local port=5432 dbname=zelmora user=ana password=secreto", "db.local:5432/zelmora"},
      {"password = 'se creto' host = db.local dbname='mi base'", "db.local/mi base"},
      {"hostaddr=10.0.0.5 password=se\\ creto dbname=zelmora", "10.0.0.5/zelmora"},
      {"password='secreto\\' host=x' host=db.local", "db.local"},
      {"user=ana password=secreto", ""},
      {"host=db.local password", "db.local"},
      // A bare word is a database name.
      {"zelmora", "zelmora"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(redactedUrl(c.text), c.shown) << c.text;
  }
}

}  // namespace
}  // namespace zelmora::storage
