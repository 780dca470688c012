// Learning training files into a model, one file at a time, as the tool and the Python package do:
// MIDI and kern files piece by piece into the submatrices of their meter, texture, style and sound
// family (music_learning.h), text files into the text submatrix of the model's language.
#pragma once

#include <string>
#include <vector>

#include <zetmatrix/zetmatrix.h>

#include "corpus_files.h"
#include "global_parameters.h"
#include "model_file.h"
#include "music_learning.h"
#include "text_sidecar.h"

namespace zet_tool {

// A new model gets this many submatrices unless told otherwise: a music collection makes one per
// meter, texture and sound family met, and an unused one costs a few hundred bytes.
constexpr int kSubmatricesOfNewModel = 1024;
constexpr int kFewestSubmatrices = 4;  // what every new matrix has
constexpr int kMostSubmatrices = 65536;
constexpr int kDefaultTextPhraseLength = 64;
// Music is learned with phrases of at most this many notes unless a maximal length is given: on
// real collections, longer contexts copy no more of the training music into what is generated,
// and cost memory and time in proportion (the figures are in the README).
constexpr int kDefaultMusicPhraseLength = 16;

// A new, empty model ready for learning: the music profile (note, duration, meter) with phrases
// of kDefaultMusicPhraseLength as the global parameters new submatrices are created from.
Model createLearningModel(Level level, int submatrices = kSubmatricesOfNewModel);

// Applies what a learning run sets on a model (new or loaded): the maximal phrase length when it
// is above 0, then every setting in order.
void configureLearning(ZetMatrixMedium* matrix, int maxLength, const std::vector<ParameterSetting>& settings);

// Learns files into one model, keeping what carries from file to file (a model found full).
// maxLength 0 means the default text phrase length.
class CorpusLearner {
 public:
  CorpusLearner(Model& model, int maxLength) : _model(model), _music(model), _maxLength(maxLength) {}
  // Throws ModelDamaged when a file failed part-way and could not be undone.
  LearnOutcome learn(const CorpusFile& file);
  MusicLearner& music() { return _music; }
  // Per text submatrix, the line ends of the texts learned into it by this learner.
  const std::map<int, TextLineEnds>& textLineEnds() const { return _lineEnds; }

 private:
  Model& _model;
  MusicLearner _music;
  int _maxLength;
  std::map<int, TextLineEnds> _lineEnds;
};

// "notes", "bytes" or "notes and bytes": what the items of these files are.
const char* itemUnit(const std::vector<CorpusFile>& files);

}  // namespace zet_tool
