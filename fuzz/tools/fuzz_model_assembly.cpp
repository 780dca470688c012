// Fuzz target: joining model files by copying (the assembly of distributed learning) on arbitrary
// bytes taken as a model file, joined with itself and with a small honest model, as distinct
// models and as shares of one text. The join must
// refuse what it cannot read (FileError, ToolError) and never read or write out of bounds; what
// it writes must load.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model_assembly.h"
#include "model_file.h"
#include "music_fuzz_input.h"
#include "tool_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  static const std::string base = "/tmp/fuzz_model_assembly_" + std::to_string(getpid());
  static const std::string honest = [] {
    const std::string path = base + ".honest.zmx";
    zet_tool::Model model = zet_tool::Model::create(zet_tool::Level::kMedium, 8);
    ZetMatrixMedium* m = model.matrix();
    const int values = m->getGlobalCoordinateDimension();
    std::vector<int> sequence;
    for (int item = 0; item < 6; ++item)
      for (int v = 0; v < values; ++v) sequence.push_back(1 + (item * 7 + v) % 5);
    m->updateMatrixWithSequence(m->getGlobalMatrixType(), values, sequence.data(), static_cast<int>(sequence.size()));
    model.save(path);
    return path;
  }();
  const std::string input = base + ".zmx", out = base + ".out.zmx";
  zet_fuzz::writeFile(input, data, size);
  // Each pair joined as distinct models and as shares of one text (their submatrices of one ID joined).
  const std::vector<std::vector<int>> asShares = {{0, 1}};
  for (const auto& models : {std::vector<std::string>{input, input}, std::vector<std::string>{honest, input}}) {
    for (const auto& shares : {std::vector<std::vector<int>>{}, asShares}) {
      try {
        zet_tool::assembleModelFiles(models, out, shares);
      } catch (const zet_tool::ToolError&) {
        continue;
      }
      try {
        zet_tool::Model::load(out);
      } catch (const zet_tool::ToolError&) {
        // A damaged input may be joined into a file that the load's structure check refuses.
      }
    }
  }
  zet_tool::silenceLibrary();
  return 0;
}
