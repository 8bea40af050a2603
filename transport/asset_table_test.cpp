/*
 * Tests how request paths are resolved against a small table of embedded files, and that gzip and
 * gunzip undo each other. The fixture compresses three texts, describes them as the executable's
 * own table would, and indexes them. The gzip test stands apart and needs no fixture.
 */
#include "transport/asset_table.h"

#include <gtest/gtest.h>

#include "transport/gzip.h"
#include "transport/mime_types.h"

namespace zelmora::transport {
namespace {

// Holds the storage that EmbeddedFile's views and data pointer refer to.
struct OwnedFile {
  std::string path, mime, gz;
  std::size_t size;
};

class AssetTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [path, text] : std::vector<std::pair<std::string, std::string>>{
             {"/index.html", "<p>Cargando…</p>"},
             {"/assets/index-3f2a.js", "console.log(1)"},
             {"/favicon.svg", "<svg/>"}}) {
      owned_.push_back({path, mimeTypeForPath(path), gzip(text), text.size()});
    }
    // A separate loop, because growing owned_ can move its strings, and a short string keeps its
    // characters inside the object: views taken earlier would dangle.
    for (const auto& f : owned_) {
      files_.push_back({f.path, f.mime, reinterpret_cast<const unsigned char*>(f.gz.data()),
                        f.gz.size(), f.size});
    }
    // The table keeps pointers into files_, so it is built once that vector has stopped growing.
    table_ = AssetTable(files_.data(), files_.size());
  }
  std::vector<OwnedFile> owned_;
  std::vector<EmbeddedFile> files_;
  AssetTable table_;
};

TEST_F(AssetTableTest, ResolvesFilesRoutesAndMisses) {
  struct Case {
    const char* request;
    const char* expected;  // nullptr: 404
  } cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/favicon.svg", "/favicon.svg"},
      {"/assets/index-3f2a.js", "/assets/index-3f2a.js"},
      {"/ventas", "/index.html"},               // page route
      {"/cuenta/personal", "/index.html"},      // nested page route
      {"/assets/missing.js", nullptr},          // a build file that does not exist
      {"/favicon.ico", nullptr},
      {"/../etc/passwd", "/index.html"},        // no dot in the last segment: a route
      {"/../etc/hosts.txt", nullptr},           // never a file outside the table
      {"/assets/../index.html", nullptr},       // no normalisation: only exact names
  };
  for (const auto& c : cases) {
    const EmbeddedFile* file = table_.resolve(c.request);
    if (c.expected == nullptr) {
      EXPECT_EQ(file, nullptr) << c.request;
    } else {
      // ASSERT leaves the test here, so the next line never dereferences null.
      ASSERT_NE(file, nullptr) << c.request;
      EXPECT_EQ(file->path, c.expected) << c.request;
    }
  }
}

TEST_F(AssetTableTest, FilesDecompressToTheirBytes) {
  EXPECT_EQ(table_.find("/index.html")->bytes(), "<p>Cargando…</p>");
  EXPECT_EQ(table_.find("/index.html")->mimeType, "text/html; charset=utf-8");
  EXPECT_EQ(table_.find("/favicon.svg")->mimeType, "image/svg+xml");
  EXPECT_TRUE(AssetTable::isImmutable("/assets/index-3f2a.js"));
  EXPECT_FALSE(AssetTable::isImmutable("/index.html"));
}

TEST(GzipTest, RoundTripsAndRefusesDamage) {
  std::string big(300000, 'x');
  // Breaks up the run of x with values 0 to 250, NUL included: i = 7 stores 7, and i = 252 stores
  // 1.
  for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>(i % 251);
  for (const std::string& original : {std::string(), std::string("Óptica S/ 12.50"), big}) {
    const std::string gz = gzip(original);
    // Even empty input produces a gzip header, so the two magic bytes can be read.
    ASSERT_GE(gz.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(gz[0]), 0x1f);
    EXPECT_EQ(static_cast<unsigned char>(gz[1]), 0x8b);
    EXPECT_EQ(gunzip(gz), original);
  }
  const std::string gz = gzip(big);
  EXPECT_THROW(gunzip(gz.substr(0, gz.size() / 2)), std::runtime_error);  // truncated
  EXPECT_THROW(gunzip("not gzip at all"), std::runtime_error);
  // The stream is intact but expands to 300000 bytes, so the limit of 1000 alone causes the throw.
  EXPECT_THROW(gunzip(gz, 1000), std::runtime_error);  // bigger than allowed
}

}  // namespace
}  // namespace zelmora::transport
