// Learning training files into a model, one file at a time, as the tool and the Python package do:
// MIDI and kern files by the library's music ingestion (the submatrix chosen by meter, texture,
// style and sound family), text files into the text submatrix of the model's language.
#pragma once

#include <string>
#include <vector>

#include <zetmatrix/zetmatrix.h>

#include "corpus_files.h"
#include "global_parameters.h"
#include "model_file.h"

namespace zet_tool {

// A new model gets this many submatrices, and text is learned with phrases of this many bytes
// unless a maximal length is given.
constexpr int kSubmatricesOfNewModel = 32;
constexpr int kDefaultTextPhraseLength = 64;

// A new, empty model ready for learning: the music profile (note, duration, meter) as the
// global parameters new submatrices are created from.
Model createLearningModel(Level level);

// Applies what a learning run sets on a model (new or loaded): the maximal phrase length when it
// is above 0, then every setting in order.
void configureLearning(ZetMatrixMedium* matrix, int maxLength, const std::vector<ParameterSetting>& settings);

struct LearnOutcome {
  long long items = 0;   // notes or bytes learned
  std::string refusal;   // empty when learned; else why the file was refused
};

// Learns one file of a known kind (not kUnknown). A refused file leaves no counters behind only
// where the library guarantees it (a file that cannot be read at all); maxLength 0 means the
// default text phrase length.
LearnOutcome learnCorpusFile(ZetMatrixMedium* matrix, const CorpusFile& file, int maxLength);

// "notes", "bytes" or "notes and bytes": what the items of these files are.
const char* itemUnit(const std::vector<CorpusFile>& files);

}  // namespace zet_tool
