// How one table row of an operation becomes the flat functions of the levels it exists at.
//
// A row names its levels with one token: ALL (full, medium and basic), FM (full and medium),
// F (full only), M (medium only) or B (basic only). ZET_FOR_LEVELS(levels, X, row...) calls X(Class, suffix, row...)
// once per level, with the class of that level and the suffix of its flat names ("", _Medium,
// _Base).
#pragma once

#define ZET_FOR_LEVELS(levels, X, ...) ZET_LEVELS_##levels(X, __VA_ARGS__)
#define ZET_LEVELS_ALL(X, ...) ZET_LEVEL_FULL(X, __VA_ARGS__) ZET_LEVEL_MEDIUM(X, __VA_ARGS__) X(ZetMatrixBase, _Base, __VA_ARGS__)
#define ZET_LEVELS_FM(X, ...) ZET_LEVEL_FULL(X, __VA_ARGS__) ZET_LEVEL_MEDIUM(X, __VA_ARGS__)
#define ZET_LEVELS_F(X, ...) ZET_LEVEL_FULL(X, __VA_ARGS__)
#define ZET_LEVELS_M(X, ...) ZET_LEVEL_MEDIUM(X, __VA_ARGS__)
#define ZET_LEVELS_B(X, ...) X(ZetMatrixBase, _Base, __VA_ARGS__)

#include "zetmatrix/model/ZetMatrixMedium.h"
#include "zetmatrix/symbols/ZetMatrix.h"

#define ZET_LEVEL_MEDIUM(X, ...) X(ZetMatrixMedium, _Medium, __VA_ARGS__)
#define ZET_LEVEL_FULL(X, ...) X(ZetMatrix, , __VA_ARGS__)

// "(int a, int b)" after the matrix argument: ", int a, int b"; "()" adds nothing.
#define ZET_PARAMETER_TAIL(...) __VA_OPT__(, ) __VA_ARGS__
