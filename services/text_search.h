// Plans of the indexed text searches (patients, sales history).
//
// Both searches match `'%' + query + '%'` with LIKE against several columns (ASCII case
// folded; the query and the texts compared with their accents folded, as the documents
// hold them, migrations 28 and 32) and sort the hits by their own order with a limit. The
// trigram index of migration 20 narrows the rows; the LIKE conditions on the real
// columns still decide, so the results are those of the plain scan, row for row.
//
// One statement, two arms, chosen inside SQL by how many rows the index proposes:
//   few  (at most the threshold): read just those rows, check, sort, cut;
//   many (more): walk the search's own order from the top and check each row until the
//        limit is reached — a common text is found again within the first rows.
// The candidate lists are read with LIMIT threshold + 1, so counting costs no more than
// the threshold whatever the shop's size.
//
// The history search has a third index (migration 22): one document per sale with
// everything the history matches, keyed in the history's own order (newest first), so a
// text's documents come out newest first and the search stops at its limit instead of
// gathering and sorting every sale the text proposes; the candidate arms above remain
// for the texts it cannot serve (a wildcard typed, fewer than three characters) and for
// a period's search, which starts far down the order.
//
// A text of one or two characters gives the trigram index nothing to look up; the pair
// index of migration 21 serves it (every pair of neighbouring characters of each
// document, a one-character text being the prefix of its pairs). A pattern that neither
// index can serve (LIKE wildcards typed between short runs) scans the compact search
// documents.
//
// The patient search walks its list order instead, whenever an index lists just the
// patients a text can match: the patients' documents are numbered in list order
// (migration 23), so reading an index's documents by id and stopping at the limit costs
// the limit, not the hits. A text of words reads its phrase in the trigram index, a short
// text its pairs; a text with digits reads the digit index of migration 24 (every piece
// of 3 to kDigitPieceMax characters of each document number and phone is a token: the
// trigrams of digits are in nearly every document and list nearly every patient); a text
// of words with a space inside reads the word index of migration 26 (the space with three
// characters on each side: each trigram of "Quispe Ramos" is common all over the list,
// their junction is not). The
// candidate arms remain for the texts no index lists exactly (a wildcard typed) and for
// PostgreSQL.
// Thread-safety: pure functions.
#pragma once

#include <string>
#include <string_view>

namespace zelmora::services {

// Candidates counted per arm before the search walks its order instead.
inline constexpr int kClientesCandidateCap = 1000;
inline constexpr int kGafasCandidateCap = 500;

// True when a LIKE pattern holds a run of at least three characters (code points)
// without '%' or '_', which the trigram index can look up.
bool trigramSearchable(std::string_view likePattern);

// Which index narrows the rows of a pattern '%' + text + '%'.
enum class TextIndex {
  kTrigram,  // a run of three or more plain characters
  kPairs,    // the text is one or two characters, no wildcard
  kScan,     // neither: the documents are read
};
TextIndex textIndexFor(std::string_view likePattern);

// The phrase query (an FTS5 expression, bound as a value) of a search's text and digit
// pattern over the documents of migrations 22 and 23: the text as a phrase in them, or the
// digits as a phrase in the phones (one phrase in either column when both are the same
// text). Empty when either holds a LIKE wildcard or fewer than three characters: a phrase
// is then no superset of the LIKE's rows.
std::string phraseQuery(std::string_view text, std::string_view digits);

// The pair index's query (an FTS5 expression, bound as a value) for a pattern of
// kPairs: the hexadecimal token of the folded pair, or the prefix of those of a single
// character. Empty for other patterns.
std::string pairsQuery(std::string_view likePattern);

// The longest piece of a document number or phone the digit index of migration 24 holds
// as a token (every piece of 3 to this many characters is one).
inline constexpr int kDigitPieceMax = 9;

// The digit index's query (an FTS5 expression, bound as a value) for a text with digits:
// the text's piece (its first kDigitPieceMax characters, folded as LIKE folds) in the
// document numbers, or `digits`' piece in the phones; a part is left out when its text is
// shorter than three characters. Empty when neither part is left, or a text holds a LIKE
// wildcard (no token then stands for the pattern).
std::string digitsQuery(std::string_view text, std::string_view digits);

// The pair index's query over the columns a short text's patterns go to: the text's
// pairs in both columns, or, when the text holds digits, the text's pairs in `texto` and
// the digits' in `telefono`; `text` / `digits` one or two characters. Empty otherwise.
// With `phonesOnly` only the part in the phones (digits of one or two characters).
std::string clientePairsQuery(std::string_view text, std::string_view digits, bool phonesOnly = false);

// The word index's query (migration 26, an FTS5 expression bound as a value): the token
// of the text's first piece of seven characters whose centre is a space and whose six
// others are neither a space nor a line break, folded as LIKE folds. Empty when the text
// has no such piece or holds a LIKE wildcard.
std::string spacedQuery(std::string_view text);

// Code points of a UTF-8 text.
int codePoints(std::string_view text);

}  // namespace zelmora::services
