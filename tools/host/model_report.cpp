/*
 * Builds the JSON report of one model: header values, then one row per occupied submatrix with its
 * properties and counts, extra level links for full-level submatrices, the text-to-word pairs for
 * full models, and totals from modelCounts.
 */
#include "model_report.h"

#include "submatrices.h"
#include "word_level.h"

namespace zet_tool {

nlohmann::json modelReport(const Model& model, const std::string& modelName) {
  ZetMatrixMedium* m = model.matrix();
  nlohmann::json report;
  report["model"] = modelName;
  report["level"] = levelName(model.level());
  report["maxSubmatrices"] = m->getMaxNumberOfMatrices();
  report["blockSize"] = m->getMatrixBlockSize();
  report["memoryBytes"] = m->getReservedMemory();
  // A missing description is reported as an empty string so the field is always a string.
  report["description"] = m->getMatrixDescription() != nullptr ? m->getMatrixDescription() : "";
  nlohmann::json rows = nlohmann::json::array();
  for (int id : occupiedSubmatrices(m)) {
    const ZetMatrixMediumInfo* info = m->getMatrixMediumInfo(id);
    nlohmann::json row;
    row["id"] = id;
    row["kind"] = submatrixKind(info);
    row["matrixType"] = info->getMatrixType();
    const bool midi = isMidiSubmatrix(info);
    // Only music submatrices get a meter, as in "3/4"; the others get an empty string.
    row["meter"] = midi ? std::to_string(info->getMidiTimeSignatureNom()) + "/" +
                              std::to_string(info->getMidiTimeSignatureDenom())
                        : "";
    row["texture"] = info->getMidiSubType();
    row["musicStyle"] = info->getMusicStyle();
    row["soundFamily"] = info->getMidiSoundID();
    row["language"] = info->getLanguage();
    row["preprocessing"] = info->getPreProcessingType();
    row["maxPhraseLength"] = info->getMaxPhraseLengthForUpdateWithSequence();
    row["phrases"] = info->getNumberOfWriteElements();
    row["elements"] = info->getNumberOfMatrixElements();
    row["totalWrites"] = info->getNumberOfWriteCounts();
    // The cast succeeds only for full-level info, so these three fields appear only on those rows.
    if (const auto* full = dynamic_cast<const ZetMatrixInfo*>(info)) {
      // The level links: the submatrix whose phrases its symbols name, and the one above it.
      row["levelDown"] = full->getCurrentMatrixIDLevelDown();
      row["levelUp"] = full->getCurrentMatrixIDLevelUp();
      row["symbols"] = full->getNumberOfSymbols();
    }
    rows.push_back(row);
  }
  report["submatrices"] = rows;
  if (model.level() == Level::kFull) {
    report["learnsWords"] = learnsWords(m);
    nlohmann::json levels = nlohmann::json::array();
    for (int id : occupiedSubmatrices(m)) {
      // A negative result means the text submatrix has no word level; each found pair is listed as
      // text and words.
      const int words = wordSubmatrixOf(m, id);
      if (words >= 0) levels.push_back({{"text", id}, {"words", words}});
    }
    report["wordLevels"] = levels;
  }
  const ModelCounts counts = modelCounts(m);
  report["phrases"] = counts.phrases;
  report["elements"] = counts.elements;
  return report;
}

ModelCounts modelCounts(ZetMatrixMedium* m) {
  ModelCounts counts;
  for (int id : occupiedSubmatrices(m)) {
    // Summed in long long across all occupied submatrices, so large models do not overflow int.
    counts.phrases += m->getMatrixMediumInfo(id)->getNumberOfWriteElements();
    counts.elements += m->getMatrixMediumInfo(id)->getNumberOfMatrixElements();
  }
  return counts;
}

}  // namespace zet_tool
