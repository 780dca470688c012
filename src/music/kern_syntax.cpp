// The Humdrum syntax pass. It follows the spine structure record by record and prints the
// numbered ERROR and WARNING messages; each message is followed by the line it refers to. Only the
// structural errors (empty records, leading, trailing or consecutive tabs, spines left open at the
// end, records or spine counts beyond the reader's limits) are counted: they make the file
// unreadable for the conversion pass.
//
// Every rule is tested on its own, so one record may get several messages. A faulty record still
// takes part in the spine structure as far as it can (its non-empty tokens are its spines), and a
// record with the wrong number of spines sets the count for the records after it, so that one
// wrong record is reported once rather than making every later record wrong.
//
// Two faults leave the spine structure unresolved even when every spine is terminated later:
// joining spines of different exclusive interpretations (the joined spine has no single one), and
// spine-path indicators in a record with the wrong number of spines (which spine each indicator
// belongs to is not known). Such a file ends with the unterminated-spines error.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "music/kern_reader.h"
#include "zetmatrix/frame/debug.h"

namespace {

const char* const kError1 =
    "humdrum: ERROR 1: Record containing add-spine indicator has not been\n"
    "                  followed by exclusive interpretation for that spine\n                 ";
const char* const kError6 = "humdrum: ERROR 6: Missing initial asterisk in interpretation\n                  keyword";
const char* const kError7 = "humdrum: ERROR 7: Null exclusive interpretation found ";
const char* const kError8 = "humdrum: ERROR 8: Incorrect number of spines in interpretation\n                  record";
const char* const kError9 =
    "humdrum: ERROR 9: Local comment precedes first exclusive interpretation\n                  record";
const char* const kError10 =
    "humdrum: ERROR 10: Number of sub-comments in local comment does not match the\n"
    "                   number of currently active spines";
const char* const kError11 = "humdrum: ERROR 11: Missing initial exclamation mark in local comment\n                  ";
const char* const kError12 =
    "humdrum: ERROR 12: Data record appears before first exclusive interpretation\n                   record";
const char* const kError13 =
    "humdrum: ERROR 13: Number of tokens in data record does not match the\n"
    "                   number of currently active spines";
const char* const kError14 = "humdrum: ERROR 14: All spines have not been properly terminated\n                  ";
const char* const kError15 =
    "humdrum: ERROR 15: First exclusive interpretation record contains a null\n                   interpretation";
const char* const kError16 =
    "humdrum: ERROR 16: First exclusive interpretation record contains a spine-path\n                   indicator";
const char* const kError17 =
    "humdrum: ERROR 17: First exclusive interpretation record contains a\n                   non-exclusive "
    "interpretation";
const char* const kError18 =
    "humdrum: ERROR 18: Spine-path indicators mixed with \n                   keyword interpretations";
const char* const kError19 = "humdrum: ERROR 19: Improper number of exchange-path indicators\n                  ";
const char* const kError20 =
    "humdrum: ERROR 20: Single join-path indicator found at end of\n                   interpretation record";
const char* const kError21 =
    "humdrum: ERROR 21: Join-path indicator is not adjacent to another\n                   join-path indicator";
const char* const kError22 =
    "humdrum: ERROR 22: Exclusive interpretations do not match for designated\n                   join spines";
const char* const kWarning1 = "humdrum: WARNING 1: Local comment may be mistaken for global comment\n                   ";
const char* const kWarning2 = "humdrum: WARNING 2: Data token may be mistaken for global comment\n                   ";
const char* const kWarning3 = "humdrum: WARNING 3: Data token may be mistaken for local comment\n                   ";
const char* const kWarning4 =
    "humdrum: WARNING 4: Data token may be mistaken for exclusive interpretation\n                   ";
const char* const kWarning5 =
    "humdrum: WARNING 5: Data token may be mistaken for tandem interpretation\n                   ";

bool startsWith(const char* s, const char* prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

bool isSpinePath(const char* token) {
  return strcmp(token, "*+") == 0 || strcmp(token, "*^") == 0 || strcmp(token, "*-") == 0 ||
         strcmp(token, "*x") == 0 || strcmp(token, "*v") == 0;
}

class SyntaxChecker {
 public:
  int run(FILE* file) {
    std::vector<char> buffer(kKernMaxRecordLength + 1);
    char* line = buffer.data();
    KernLine status;
    while ((status = zetReadKernLine(file, line, kKernMaxRecordLength + 1)) != KernLine::kEnd) {
      _lineNumber++;
      if (status == KernLine::kTooLong) {
        dbPrintf(0, "humdrum: ERROR: Record longer than %d characters", kKernMaxRecordLength);
        countedError();
        continue;
      }
      checkRecord(line);
    }
    if ((!_spines.empty() || _unresolved) && !_spineLimitExceeded) {
      _lineNumber++;  // the spines are missing their terminators after the last line
      report(kError14);
      _counted++;
    }
    printSummary();
    return _counted;
  }

 private:
  // A spine refers to its exclusive interpretation by index into _exclusives (0: none yet), so
  // that splitting a spine copies no text.
  struct SpineState {
    int exclusive = 0;
    bool awaitsExclusive = false;
  };

  int addExclusive(const char* token) {
    _exclusives.emplace_back(token);
    return static_cast<int>(_exclusives.size()) - 1;
  }
  bool sameExclusive(int a, int b) const { return a == b || _exclusives[a] == _exclusives[b]; }

  void report(const char* text) {
    dbPrintf(0, "%s", text);
    dbPrintf(0, " (line %d)\n", _lineNumber);
  }
  void countedError() {
    dbPrintf(0, " (line %d)\n", _lineNumber);
    _counted++;
  }
  int spineCount() const { return static_cast<int>(_spines.size()); }
  int tokenCount() const { return static_cast<int>(_tokens.size()); }

  void checkRecord(char* line) {
    if (line[0] == 0) {
      dbPrintf(0, "humdrum: ERROR 2: Illegal empty record");
      countedError();
      return;
    }
    char* body = line;
    if (line[0] == '\t') {
      dbPrintf(0, "humdrum: ERROR 3: Leading tab");
      countedError();
      while (*body == '\t') body++;
    }
    if (startsWith(body, "!!")) return;  // global comments are free text
    const size_t length = strlen(line);
    if (line[length - 1] == '\t') {
      dbPrintf(0, "humdrum: ERROR 4: Trailing tab");
      countedError();
    }
    if (strstr(line, "\t\t") != nullptr) {
      dbPrintf(0, "humdrum: ERROR 5: Consecutive tabs");
      countedError();
    }
    if (_spineLimitExceeded) return;  // the spine structure is no longer known
    if (!splitTokens(body) || _tokens.empty()) return;
    if (_tokens[0][0] == '!') checkLocalComment();
    else if (_tokens[0][0] == '*') checkInterpretation();
    else checkData();
  }

  // Cuts the record into its non-empty tab-separated tokens. False (with the message, counted)
  // when there are more than the reader can follow.
  bool splitTokens(char* body) {
    _tokens.clear();
    for (char* t = body; *t != 0;) {
      char* tab = strchr(t, '\t');
      if (tab != nullptr) *tab = 0;
      if (*t != 0) {
        if (tokenCount() == kKernMaxSpines) return spineLimitExceeded();
        _tokens.push_back(t);
      }
      if (tab == nullptr) break;
      t = tab + 1;
    }
    return true;
  }

  // Beyond kKernMaxSpines the spines cannot be followed: said once, counted, and the spine
  // structure of the rest of the file is not checked (so no follow-up errors come from it).
  bool spineLimitExceeded() {
    dbPrintf(0, "humdrum: ERROR: More than %d spines; the spine structure is not checked further", kKernMaxSpines);
    countedError();
    _spineLimitExceeded = true;
    return false;
  }

  // A record after an add-spine indicator that is not the expected exclusive interpretation
  // record: ERROR 1, once, and the added spines are no longer waited for.
  void endPendingAdds(bool report1) {
    if (_pendingAdds == 0) return;
    if (report1) report(kError1);
    for (SpineState& spine : _spines) spine.awaitsExclusive = false;
    _pendingAdds = 0;
  }

  void checkLocalComment() {
    endPendingAdds(true);
    if (!_started) report(kError9);
    else if (tokenCount() != spineCount()) report(kError10);
    for (const char* t : _tokens) {
      if (t[0] != '!') report(kError11);
      else if (startsWith(t, "!!")) report(kWarning1);
    }
  }

  void checkInterpretation() {
    for (const char* t : _tokens) {
      if (t[0] != '*') report(kError6);
      else if (strcmp(t, "**") == 0) report(kError7);
    }
    if (_spines.empty()) {
      checkFirstExclusive();
      return;
    }
    int paths = 0, keywords = 0;
    for (const char* t : _tokens) {
      if (isSpinePath(t)) paths++;
      else if (strcmp(t, "*") != 0) keywords++;
    }
    if (tokenCount() != spineCount()) {
      // The record's own count is taken from here on; spines it adds have no interpretation yet.
      report(kError8);
      if (paths > 0) _unresolved = true;
      _spines.resize(_tokens.size());
    }
    if (_pendingAdds > 0) {
      // Each spine added by "*+" must now get its exclusive interpretation.
      bool missing = false;
      for (int i = 0; i < spineCount(); i++)
        if (_spines[i].awaitsExclusive && !startsWith(_tokens[i], "**")) missing = true;
      endPendingAdds(missing);
    }
    for (int i = 0; i < tokenCount(); i++)
      if (startsWith(_tokens[i], "**")) _spines[i].exclusive = addExclusive(_tokens[i]);
    if (paths > 0 && keywords > 0) {
      report(kError18);
      return;
    }
    if (paths > 0) applySpinePaths();
  }

  void checkFirstExclusive() {
    for (const char* t : _tokens) {
      if (strcmp(t, "*") == 0) report(kError15);
      if (!startsWith(t, "**")) report(kError17);
      if (isSpinePath(t)) report(kError16);
    }
    _started = true;
    _spines.resize(_tokens.size());
    for (int i = 0; i < tokenCount(); i++) _spines[i] = SpineState{addExclusive(_tokens[i]), false};
  }

  // Builds the spines after the record's spine paths. Exchange indicators pair up in order (the
  // first with the second, the third with the fourth); an odd one has no partner.
  void applySpinePaths() {
    int exchanges = 0;
    for (const char* t : _tokens) exchanges += strcmp(t, "*x") == 0 ? 1 : 0;
    if (exchanges % 2 != 0) report(kError19);
    _next.clear();
    int pairedExchanges = exchanges - exchanges % 2;
    int openExchange = -1;
    for (int i = 0; i < tokenCount(); i++) {
      const char* t = _tokens[i];
      if (strcmp(t, "*-") == 0) continue;
      if (strcmp(t, "*v") == 0) {
        const bool joinsPrevious = i > 0 && strcmp(_tokens[i - 1], "*v") == 0;
        const bool joinsNext = i + 1 < tokenCount() && strcmp(_tokens[i + 1], "*v") == 0;
        if (!joinsPrevious && !joinsNext) report(i + 1 == tokenCount() ? kError20 : kError21);
        if (joinsPrevious) {
          if (!sameExclusive(_spines[i].exclusive, _next.back().exclusive)) {
            report(kError22);
            _unresolved = true;
          }
          continue;  // joined into the previous spine
        }
      }
      const bool adds = strcmp(t, "*^") == 0 || strcmp(t, "*+") == 0;
      if (static_cast<int>(_next.size()) + (adds ? 2 : 1) > kKernMaxSpines) {
        spineLimitExceeded();
        return;
      }
      _next.push_back(SpineState{_spines[i].exclusive, false});
      if (strcmp(t, "*^") == 0) {
        _next.push_back(_next.back());
      } else if (strcmp(t, "*+") == 0) {
        _next.push_back(SpineState{0, true});
        _pendingAdds++;
      } else if (strcmp(t, "*x") == 0 && pairedExchanges > 0) {
        const int here = static_cast<int>(_next.size()) - 1;
        if (openExchange < 0) {
          openExchange = here;
        } else {
          std::swap(_next[openExchange], _next[here]);
          openExchange = -1;
          pairedExchanges -= 2;
        }
      }
    }
    _spines.swap(_next);
    if (_spines.empty()) _pendingAdds = 0;  // all spines ended: a new exclusive interpretation may follow
  }

  void checkData() {
    endPendingAdds(true);
    if (!_started || _spines.empty()) {
      report(kError12);
      return;
    }
    if (tokenCount() != spineCount()) report(kError13);
    for (int i = 0; i < tokenCount(); i++) {
      const char* t = _tokens[i];
      const size_t length = strlen(t);
      if (t[0] == ' ') report(kError23Text);
      if (length > 0 && t[length - 1] == ' ') report(kError24Text);
      if (strstr(t, "  ") != nullptr) report(kError25Text);
      if (i > 0) {
        if (startsWith(t, "!!")) report(kWarning2);
        else if (t[0] == '!') report(kWarning3);
        else if (startsWith(t, "**")) report(kWarning4);
        else if (t[0] == '*') report(kWarning5);
      }
      if (isMultipleStopWithNull(t)) report(kError26Text);
    }
  }

  // A multiple stop is a token of two or more sub-tokens, the runs of characters between spaces
  // (spaces at either end or doubled separate nothing: " ." is the single sub-token ".").
  static bool isMultipleStopWithNull(const char* token) {
    int subtokens = 0;
    bool hasNull = false;
    for (const char* p = token; *p != 0;) {
      while (*p == ' ') p++;
      if (*p == 0) break;
      const char* start = p;
      while (*p != 0 && *p != ' ') p++;
      subtokens++;
      if (p - start == 1 && start[0] == '.') hasNull = true;
    }
    return subtokens > 1 && hasNull;
  }

  void printSummary() const {
    dbPrintf(8, "Inventory of Interpretations:\t\t\t\tHUMDRUM FILE SUMMARY\n\n");
    dbPrintf(8, "\tInterpretations\tOccurrences\n");
    dbPrintf(8, "\nInventory of data token signifiers:\t");
    dbPrintf(8, "Number of global comments:      %d\t", 0);
    dbPrintf(8, "Number of local comments:       %d\n", 0);
    dbPrintf(8, "Maximum # of concurrent spines: %d\t", 0);
    dbPrintf(8, "Minimum # of concurrent spines: %d\n", 0);
    dbPrintf(8, "Number of data records:         %d\t", 0);
    dbPrintf(8, "Number of null tokens:          %d\n\n", 0);
    dbPrintf(8, "\nChanges in number of spines:\n");
    dbPrintf(8, "\tNew spines:        %d\n", 0);
    dbPrintf(8, "\tTerminated spines: %d\n", 0);
    dbPrintf(8, "\tSplit spines:      %d\n", 0);
    dbPrintf(8, "\tJoined spines:     %d\n", 0);
    dbPrintf(8, "\tExchanges spines:  %d\n", 0);
  }

  static constexpr const char* kError23Text = "humdrum: ERROR 23: Leading spaces in token";
  static constexpr const char* kError24Text = "humdrum: ERROR 24: Trailing spaces in token";
  static constexpr const char* kError25Text = "humdrum: ERROR 25: Consecutive spaces in token";
  static constexpr const char* kError26Text = "humdrum: ERROR 26: Multiple-stop contains null token";

  int _lineNumber = 0;
  int _counted = 0;
  bool _started = false;
  int _pendingAdds = 0;
  bool _spineLimitExceeded = false;
  bool _unresolved = false;  // a fault left the spine structure unresolved (see the file comment)
  std::vector<char*> _tokens;      // the current record's non-empty tokens
  std::vector<SpineState> _spines;  // the active spines
  std::vector<SpineState> _next;    // the spines being built by a spine-path record
  std::vector<std::string> _exclusives = {std::string()};  // every exclusive interpretation met
};

}  // namespace

int zetCheckHumdrumSyntax(FILE* file) {
  SyntaxChecker checker;
  return checker.run(file);
}
