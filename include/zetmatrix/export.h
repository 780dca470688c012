// Symbol visibility for the shared library.
//
// The library is compiled with hidden visibility; only what carries ZET_EXPORT is part of the
// interface that hosts link against. Inside the build ZET_EXPORT marks a definition as exported,
// in a host it is a plain declaration.
#pragma once

#if defined(_WIN32)
#  if defined(ZET_BUILDING_LIBRARY)
#    define ZET_EXPORT __declspec(dllexport)
#  else
#    define ZET_EXPORT __declspec(dllimport)
#  endif
#else
#  define ZET_EXPORT __attribute__((visibility("default")))
#endif

// A member of an exported class that is not part of the interface: hidden from hosts, so that the
// compiler may inline it within the library.
#if defined(__GNUC__)
#  define ZET_INTERNAL __attribute__((visibility("hidden")))
#else
#  define ZET_INTERNAL
#endif

// A step of a hot loop, split out to be read on its own and inlined into its one caller (in the same
// source file), so the loop costs what it cost as one body.
#if defined(__GNUC__)
#  define ZET_INLINE_STEP __attribute__((visibility("hidden"), always_inline)) inline
#else
#  define ZET_INLINE_STEP inline
#endif

// printf-style argument checking for the library's formatting functions.
#if defined(__GNUC__)
#  define ZET_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#  define ZET_PRINTF_FORMAT(fmt, args)
#endif
