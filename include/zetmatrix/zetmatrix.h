// zetmatrix: learns sequences into a sparse tree of counters and generates new ones.
//
// The umbrella header: hosts include this one file and link -lzetmatrix.
#pragma once

#include "zetmatrix/export.h"
#include "zetmatrix/frame/byte_order.h"
#include "zetmatrix/frame/codepage.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/storage/factories.h"
#include "zetmatrix/frame/memory.h"
#include "zetmatrix/frame/printing.h"
#include "zetmatrix/frame/progress.h"
#include "zetmatrix/frame/random.h"
#include "zetmatrix/file/ZetMatrixFileHeader.h"
#include "zetmatrix/file/matrix_file.h"
#include "zetmatrix/storage/ZetMatrixBase.h"
#include "zetmatrix/model/model.h"
#include "zetmatrix/symbols/symbols.h"
#include "zetmatrix/music/music.h"
#include "zetmatrix/numbers/numbers.h"
#include "zetmatrix/corpus/corpus_files.h"
#include "zetmatrix/flat/BBMatrix.h"
#include "zetmatrix/flat/flat_functions.h"
#include "zetmatrix/flat/sequence_vector_flat.h"
