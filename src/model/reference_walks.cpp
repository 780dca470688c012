// The switch of the reference walks (see model/internal/reference_walks.h).
#include "model/internal/reference_walks.h"

namespace zet {

bool gReferenceWalks = false;

}  // namespace zet
