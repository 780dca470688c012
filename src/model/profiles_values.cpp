// The values of the seven matrix type profiles (one row per profile, in ProfileId order).
#include "model/profiles_internal.h"

namespace zet {
namespace {

using Target = CodeParameterTarget;

// Columns: coordinates, matrix type, preprocessing, useEnd, usePhrases, enableStop, successor
// method, phrase length, signature, code parameters, global restart, keep symbols (submatrix,
// global).
constexpr ProfileValues kProfiles[kNumberOfProfiles] = {
    /* Symbols */ {1, 2, 0, 0, 0, 1, 3, 64, 0, 0, Target::kGlobalParameters, 1, 0, 0},
    /* CDim2NoteNumberAndQuanta */ {2, 1, 1, 1, 0, 1, 3, 64, 4, 4, Target::kNone, 1, 1, 1},
    /* CDim2NoteNumberAndModQuanta */ {2, 1, 1002, 1, 0, 1, 3, 64, 4, 4, Target::kNone, 1, 1, 1},
    /* Triple_NDMT */ {3, 4, 1003, 1, 0, 1, 3, 64, 4, 4, Target::kNone, 1, kKeepUnchanged, 1},
    /* GMQuadruple_NDMTS */ {4, 5, 1004, 1, 0, 1, 3, 64, 4, 4, Target::kNone, 1, kKeepUnchanged, kKeepUnchanged},
    /* ANSIText */ {1, 3, 1000, 1, 1, 1, 3, 64, 0, 0, Target::kNone, 1, 1, 1},
    // Integer series keep the phrase length the host chose; their global form restarts freely.
    /* IntegerSeries */ {1, 2, 1, 0, 0, 0, 1, kPhraseLengthUnchanged, 0, 0, Target::kSubmatrix, 0, 0, 0},
};

}  // namespace

const ProfileValues& profileValues(ProfileId id) { return kProfiles[id]; }

}  // namespace zet
