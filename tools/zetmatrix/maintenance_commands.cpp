// `zetmatrix prune` and `zetmatrix verify`: a smaller model that generates the same, and the
// structural self-tests of every submatrix.
#include <cstdio>
#include <ostream>
#include <string>

#include <zetmatrix/zetmatrix.h>

#include "commands.h"
#include "model_file.h"
#include "submatrices.h"
#include "output_paths.h"
#include "tool_error.h"

namespace zet_tool {

namespace {

long long elementsOf(ZetMatrixMedium* matrix) {
  long long total = 0;
  for (const int id : occupiedSubmatrices(matrix)) total += matrix->getMatrixMediumInfo(id)->getNumberOfMatrixElements();
  return total;
}

}  // namespace

void runPrune(const PruneOptions& options, std::ostream& out) {
  if (options.maxLength < 0) throw UsageError("prune: --max-length must be 1 or more");
  if (options.maxLength == 0 && !options.overdetermined)
    throw UsageError("prune: say what to prune (--max-length L and/or --overdetermined)");
  requireParentFolder(options.output, "pruned model");
  requireDistinctOutputs({{"MODEL", options.model}}, {{"-o", options.output}});
  Model model = Model::load(options.model);
  ZetMatrixMedium* matrix = model.matrix();
  const long long before = elementsOf(matrix);
  for (const int id : occupiedSubmatrices(matrix)) {
    matrix->setCurrentMatrixID(id);
    // Phrase lengths count items; the matrix counts integers (items x values per item).
    const int values = matrix->getCoordinateDimension() > 0 ? matrix->getCoordinateDimension() : 1;
    if (options.maxLength > 0 && matrix->removeLongElements(options.maxLength * values) < 0)
      throw ToolError(options.model + ": submatrix " + std::to_string(id) + ": removing phrases longer than " +
                      std::to_string(options.maxLength) + " items failed");
    if (options.overdetermined && matrix->removeOverDeterminedElements() != 1)
      throw ToolError(options.model + ": submatrix " + std::to_string(id) + ": removing overdetermined phrase ends failed");
  }
  silenceLibrary();
  matrix->setCurrentMatrixID(0);
  model.save(options.output);
  out << "pruned " << options.model << " into " << options.output << ": " << before << " elements before, "
      << elementsOf(matrix) << " after\n";
}

void runVerify(const VerifyOptions& options, std::ostream& out) {
  Model model = Model::load(options.model);
  ZetMatrixMedium* matrix = model.matrix();
  // The self-tests say what they find through the library's messages: let errors through to
  // standard output while they run.
  zetSetGlobalDebugOutputDevice(1);
  zetSetGlobalDebugLevel(0);
  std::string failed;
  for (const int id : occupiedSubmatrices(matrix)) {
    matrix->setCurrentMatrixID(id);
    const int linear = matrix->performMatrixLinearTest(nullptr, nullptr, 0);
    const int consistency = matrix->performMatrixConsistencyTest(nullptr, nullptr, 0);
    std::fflush(stdout);
    out << "submatrix " << id << ": linear test " << (linear == 0 ? "FAILED" : "passed") << ", consistency test "
        << (consistency == 0 ? "FAILED" : "passed") << "\n";
    if (failed.empty() && linear == 0) failed = "submatrix " + std::to_string(id) + " fails the linear test";
    if (failed.empty() && consistency == 0) failed = "submatrix " + std::to_string(id) + " fails the consistency test";
  }
  out.flush();
  silenceLibrary();
  if (!failed.empty()) throw ToolError(options.model + ": " + failed);
  out << options.model << ": every submatrix passes the self-tests\n";
}

}  // namespace zet_tool
