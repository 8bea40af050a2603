// CSV as spreadsheet programs read and write it.
//
// Writing: UTF-8 with a byte-order mark (so accents open right), fields separated by
// ";" (what spreadsheets of a Spanish locale split on), lines ended by CR LF. A field is
// quoted when it holds the separator, a quote, a line break or surrounding blanks.
// A text field that starts like a formula (=, +, -, @, tab, CR) gets a leading "'", so a
// name typed at the counter never runs as a formula when the file is opened; number
// fields are written as they are.
// Reading: the byte-order mark is dropped; bytes that are not UTF-8 are read as
// Windows-1252 (what spreadsheets save as "CSV" on many machines); the separator is the
// one of ";", "," or tab that splits the header line most; quoted fields may hold
// separators, doubled quotes and line breaks.
// Thread-safety: pure functions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelmora::domain {

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
inline constexpr char kCsvSeparator = ';';

struct CsvCell {
  std::string value;
  bool number = false;  // written bare: no formula guard
};

// One line, CR LF included.
std::string csvLine(const std::vector<CsvCell>& cells);
// A header line of plain labels.
std::string csvHeader(const std::vector<std::string>& labels);

// The text as UTF-8 without a leading byte-order mark.
std::string csvTextToUtf8(std::string_view bytes);
// ';', ',' or '\t' by the first line (';' when none appears).
char detectCsvSeparator(std::string_view text);

struct CsvRecord {
  int row = 0;  // 1-based, as a spreadsheet numbers it (the header is row 1)
  std::vector<std::string> fields;
};
// Every record, blank ones left out (their numbers still count).
std::vector<CsvRecord> parseCsv(std::string_view text, char separator);

}  // namespace zelmora::domain
