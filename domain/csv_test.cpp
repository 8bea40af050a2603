#include "domain/csv.h"

#include <gtest/gtest.h>

namespace zelmora::domain {
namespace {

TEST(Csv, WritesQuotesAndGuardsFormulasButNotNumbers) {
  EXPECT_EQ(csvLine({{"Óptica", false}, {"a;b", false}, {"dijo \"hola\"", false}, {"", false}}),
            "Óptica;\"a;b\";\"dijo \"\"hola\"\"\";\r\n");
  EXPECT_EQ(
      csvLine(
          {{"=1+1", false}, {"+51 987", false}, {"-3", true}, {"@x", false}, {" sangría ", false}}),
      "'=1+1;'+51 987;-3;'@x;\" sangría \"\r\n");
  EXPECT_EQ(csvLine({{"dos\nlíneas", false}}), "\"dos\nlíneas\"\r\n");
}

TEST(Csv, ReadsWhatSpreadsheetsWrite) {
  const std::string text = csvTextToUtf8(
      "\xEF\xBB\xBF"
      "a;\"b;c\";\"d \"\"e\"\"\"\r\n\r\n1;\"dos\nlíneas\";3\n;;\n4;5");
  ASSERT_EQ(detectCsvSeparator(text), ';');
  const auto rows = parseCsv(text, ';');
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].fields, (std::vector<std::string>{"a", "b;c", "d \"e\""}));
  EXPECT_EQ(rows[1].row, 3);  // the blank line 2 still counts
  EXPECT_EQ(rows[1].fields, (std::vector<std::string>{"1", "dos\nlíneas", "3"}));
  EXPECT_EQ(rows[2].row, 5);  // ";;" is blank too
  EXPECT_EQ(rows[2].fields, (std::vector<std::string>{"4", "5"}));
}

TEST(Csv, SeparatorAndEncodingOfTheFile) {
  EXPECT_EQ(detectCsvSeparator("codigo,nombre,precio\n"), ',');
  EXPECT_EQ(detectCsvSeparator("codigo\tnombre\n"), '\t');
  EXPECT_EQ(detectCsvSeparator("\"a,b\";c\n"), ';');
  EXPECT_EQ(detectCsvSeparator("nombre\n"), ';');
  // Windows-1252: "Línea €" ; valid UTF-8 stays as it is.
  EXPECT_EQ(csvTextToUtf8("L\xEDnea \x80"), "Línea €");
  EXPECT_EQ(csvTextToUtf8("Línea"), "Línea");
}

}  // namespace
}  // namespace zelmora::domain
