// The subcommands of the tool: their options as parsed, and the procedures that run them. Each
// returns normally on success and throws ToolError (exit 1) or UsageError (exit 2).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "corpus_learning.h"

namespace zet_tool {

// --max-length not given (any value the user can give is checked against 1 ... 4096).
inline constexpr int kMaxLengthUnset = -1;

struct LearnOptions {
  std::vector<std::string> paths;
  std::string model;
  std::string kind = "auto";
  std::string level = "medium";
  int maxLength = kMaxLengthUnset;  // unset: the profile's (a new model) or the model's
  std::vector<std::string> settings;
  int submatrices = kSubmatricesOfNewModel;  // of a new model
  bool words = false;  // text goes on to the word level
  int wordLength = 0;  // the word level's phrase length; 0: the symbol profile's
  bool quiet = false;
  bool json = false;
};
void runLearn(const LearnOptions& options, std::ostream& out);

struct GenerateOptions {
  std::string model;
  int count = 0;
  int sentences = 0;  // text: whole sentences instead of count bytes
  std::string output;
  long long seed = 31459;
  int submatrix = -1;
  std::string meter;
  std::string texture;  // among the MIDI submatrices (of the meter): "single", "chords"; "": chords first
  int language = -1;
  std::string svg;
  std::string png;
  std::string prime;  // text for a text submatrix, comma-separated integers (whole items) for MIDI
  bool words = false;  // from the word level of the chosen text submatrix
  double tempo = 0;    // MIDI: beats per minute; 0: the training data's (the model's music sidecar)
  std::string key;     // MIDI: "G", "e" (E minor), "Bb"; empty: the training data's
};
void runGenerate(const GenerateOptions& options, std::ostream& out);

struct InfoOptions {
  std::string model;
  bool json = false;
};
void runInfo(const InfoOptions& options, std::ostream& out);

struct ScoreOptions {
  std::string model;
  std::vector<std::string> files;
  int submatrix = -1;
  bool json = false;
};
void runScore(const ScoreOptions& options, std::ostream& out);

struct MergeOptions {
  std::vector<std::string> models;
  std::string output;
};
void runMerge(const MergeOptions& options, std::ostream& out);

struct PruneOptions {
  std::string model;
  std::string output;
  int maxLength = 0;  // in items; 0: no cut by length
  bool overdetermined = false;
};
void runPrune(const PruneOptions& options, std::ostream& out);

struct VerifyOptions {
  std::string model;
};
void runVerify(const VerifyOptions& options, std::ostream& out);

struct DemoOptions {
  std::string out = "zetmatrix-demo";
};
void runDemo(const DemoOptions& options, std::ostream& out);

}  // namespace zet_tool
