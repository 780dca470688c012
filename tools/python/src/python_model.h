// The model the Python package hands out: a host model behind its own lock, usable until close().
// Everything here is plain C++ (no Python types), so that the binding only converts arguments and
// results; the binding releases the interpreter lock around every call that learns, generates,
// scores, loads, saves or merges. Calls on one model take turns; calls on different models run
// side by side (the library keeps no state shared by matrices; its diagnostics settings are set
// by every call to the same values, and the messages a call collects are its thread's own).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "phrase_table.h"
#include "corpus_plan.h"
#include "corpus_files.h"
#include "file_scoring.h"
#include "generation.h"
#include "global_parameters.h"
#include "learn_report.h"
#include "model_file.h"
#include "music_sidecar.h"

namespace zet_python {

struct LearnSummary {
  int learned = 0;
  long long items = 0;
  std::string unit;
  std::vector<std::pair<std::string, std::string>> refused;  // file, reason
  zet_tool::LearnReport report;                                // a row per file
};

class PythonModel {
 public:
  // words: text learned into the (full-level) model also teaches its words to a word level.
  PythonModel(const std::string& level, const std::string& kind, int maxLength,
              const std::vector<std::string>& settings, bool words = false, int wordLength = 0);
  static std::unique_ptr<PythonModel> load(const std::string& path);

  // Learns files and folders (folders recursively, sorted). A file the library refuses is
  // listed in the summary; under `strict` it raises instead (files before it stay learned).
  LearnSummary learn(const std::vector<std::string>& paths, const std::string& kind, bool strict);
  // One integer series into the integer series submatrix; returns its ID.
  int learnSeries(const std::vector<int>& series);
  // Bytes of 8-bit text into the text submatrix of the model's language; returns the bytes learned.
  long long learnText(const std::string& bytes);
  // The planning pass of a distributed run: every file as this model would learn it, learning
  // nothing (see corpus_plan.h).
  std::vector<zet_tool::FilePlan> plan(const std::vector<std::string>& files, const std::string& kind);
  // Bytes [begin, end) of a text file, cut at textCuts, learned as learn() learns a text file but
  // as `language`, the language of the whole; returns the bytes learned.
  // firstValues not empty: only the phrases that begin with one of them (a share of a learning
  // run split by first values; see ZetMatrixMedium::setLearnedFirstValues).
  long long learnTextPiece(const std::string& path, long long begin, long long end, int language,
                           const std::vector<int>& firstValues = {});

  // Generated items: text as bytes (true) or original items (false, C values per item in `items`).
  struct Generated {
    bool text = false;
    std::string bytes;
    std::vector<int> items;
    int dimension = 1;
    int submatrix = -1;
  };
  Generated generate(int count, long long seed, const zet_tool::SubmatrixChoice& choice,
                     const std::vector<int>& prime = {});
  // tempo (beats per minute, 0: the training data's) and key ("G", "e"; "": the training data's)
  // as the tool's --tempo and --key.
  int generateMidi(const std::string& path, int count, long long seed, const zet_tool::SubmatrixChoice& choice,
                   double tempo = 0, const std::string& key = "");

  // A file scored as `zetmatrix score` scores it: music track by track in the submatrices learning
  // would choose (or `submatrix`), text under every text submatrix (or `submatrix`).
  zet_tool::FileScore scoreFile(const std::string& path, int submatrix);
  zet_tool::Score scoreSeries(const std::vector<int>& values, int submatrix, std::vector<double>* log2);
  zet_tool::Score scoreText(const std::string& bytes, int submatrix, std::vector<double>* log2);
  // The text's words under the word level of text submatrix `textId`; none when it has no word
  // level or knows none of the words.
  std::optional<zet_tool::WordScore> scoreWords(const std::string& bytes, int textId);

  nlohmann::json info();
  struct Phrase {
    int submatrix;
    std::vector<int> path;
    int written, withSuccessor, withoutPredecessor;
  };
  // The phrase after the cursor (see zet_tool::nextPhrase); false at the end.
  bool nextPhrase(zet_tool::PhraseCursor& cursor, Phrase* phrase);
  void requireOpen() { std::lock_guard guard(_lock); open(); }
  void save(const std::string& path);
  void merge(PythonModel& other);
  void close();
  bool closed();
  std::string level();
  std::string source();

 private:
  explicit PythonModel(zet_tool::Model model, std::string source);
  // The model, or UsageError when it was closed. Callers hold _lock.
  zet_tool::Model& open();

  std::mutex _lock;
  std::optional<zet_tool::Model> _model;
  // How the music learned into each submatrix was played (the model file has no place for it):
  // read from a loaded model's sidecar, tallied by learning, written beside the model on save.
  std::map<int, zet_tool::SubmatrixMusic> _music;
  std::string _defaultKind = "auto";
  int _maxLength = 0;
  std::string _source;  // the file it came from, or "(new model)"
};

}  // namespace zet_python
