/*
 * Checks the order in which resolveDataDir picks its source, with separate tests for Windows and
 * other platforms. Each test changes the process environment through a scoped Environment object,
 * so the variables of the machine running it neither decide the result nor stay altered. Because
 * the environment is shared by the whole process, these tests must not run beside threads that
 * read or change it.
 */
#include "storage/data_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "domain/testing/environment.h"
#include <map>

namespace zelmora::storage {
namespace {

// Sets the variables for one test and puts the old values back.
class Environment {
 public:
  // A null value unsets the variable, while "" sets it to empty; the tests need both states.
  explicit Environment(const std::map<std::string, const char*>& values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name.c_str());
      // The old value is copied before the change, since a later change may invalidate getenv's
      // pointer. A nullopt records that the variable was unset, so the destructor removes it
      // again.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      value ? testing_env::setVariable(name.c_str(), value) : testing_env::unsetVariable(name.c_str());
    }
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      value ? testing_env::setVariable(name.c_str(), value->c_str()) : testing_env::unsetVariable(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

#ifdef _WIN32
TEST(DataDir, OptionThenEnvironmentThenAppData) {
  const std::string id = applicationId();
  Environment env({{"ZELMORA_DATA_DIR", static_cast<const char*>(nullptr)}, {"APPDATA", "C:\\Users\\Ana\\AppData\\Roaming"}});
  EXPECT_EQ(resolveDataDir(std::string("D:\\datos")), std::filesystem::path("D:\\datos"));
  EXPECT_EQ(resolveDataDir(std::nullopt), std::filesystem::path("C:\\Users\\Ana\\AppData\\Roaming") / id);
  {
    // Lives only in this block: its destructor puts back the unset state made by env.
    Environment env2(std::map<std::string, const char*>{{"ZELMORA_DATA_DIR", "E:\\tienda"}});
    EXPECT_EQ(resolveDataDir(std::nullopt), std::filesystem::path("E:\\tienda"));
  }
  // A folder name outside the ANSI code page survives the option (UTF-8 in, wide path out).
  EXPECT_EQ(resolveDataDir(std::string("C:\\\xc3\x93ptica \xc5\x81ukasz")).wstring(), L"C:\\\u00d3ptica \u0141ukasz");
  // Adds to env, which still keeps ZELMORA_DATA_DIR unset, so no source is left. Destruction runs
  // in reverse, restoring APPDATA to env's value first and to the original one last.
  Environment none(std::map<std::string, const char*>{{"APPDATA", nullptr}});
  EXPECT_THROW(resolveDataDir(std::nullopt), std::runtime_error);
  EXPECT_THROW(resolveDataDir(std::string()), std::runtime_error);
}
#else
TEST(DataDir, OptionThenEnvironmentThenPerUserConfigFolder) {
  const std::string id = applicationId();
  struct Case {
    const char* name;
    std::optional<std::string> option;
    const char* dataDir;
    const char* xdg;
    std::string expected;
  };
  // Every case but the last two stops at an earlier source. The fourth has both variables set but
  // empty, so both are skipped and HOME decides.
  const std::vector<Case> cases = {
      {"option wins", "/opt/datos", "/env/datos", "/xdg", "/opt/datos"},
      {"environment next", std::nullopt, "/env/datos", "/xdg", "/env/datos"},
      {"XDG config home", std::nullopt, nullptr, "/xdg", "/xdg/" + id},
      {"empty XDG falls back to ~/.config", std::nullopt, "", "", "/home/ana/.config/" + id},
      {"relative XDG is ignored", std::nullopt, nullptr, "rel/cfg", "/home/ana/.config/" + id},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew in each round and undone at its end, so no case sees the variables of the one
    // before.
    Environment env({{"ZELMORA_DATA_DIR", c.dataDir}, {"XDG_CONFIG_HOME", c.xdg}, {"HOME", "/home/ana"}});
    EXPECT_EQ(resolveDataDir(c.option), std::filesystem::path(c.expected));
  }
  Environment env({{"ZELMORA_DATA_DIR", nullptr}, {"XDG_CONFIG_HOME", nullptr}, {"HOME", nullptr}});
  EXPECT_THROW(resolveDataDir(std::nullopt), std::runtime_error);
  EXPECT_THROW(resolveDataDir(std::string()), std::runtime_error);
}
#endif

}  // namespace
}  // namespace zelmora::storage
