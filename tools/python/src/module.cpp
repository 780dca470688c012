// The extension module zetmatrix._zetmatrix: the Model class and the exceptions. Arguments are
// checked and converted here; the work happens in PythonModel with the interpreter lock released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <limits>

#include "model_assembly.h"
#include "python_model.h"
#include "tool_error.h"

namespace py = pybind11;
using zet_python::PythonModel;

namespace {

// The tool's default seed: the same model, count and seed give the same result in both.
constexpr long long kDefaultSeed = 31459;

// Created once in the module's init below and read by the exception translator; they stay null
// until the module is imported.
PyObject* errorType = nullptr;      // zetmatrix.Error(Exception)
PyObject* usageErrorType = nullptr; // zetmatrix.UsageError(Error, ValueError)
PyObject* fileErrorType = nullptr;  // zetmatrix.FileError(Error, OSError)

// os.fspath takes str, bytes or os.PathLike; a bytes result is refused, so every path handed on
// comes from a Python str.
std::string pathText(const py::handle& path) {
  py::object fspath = py::module_::import("os").attr("fspath");
  py::object text = fspath(path);
  if (!py::isinstance<py::str>(text)) throw py::type_error("paths must be str or os.PathLike of str, not bytes");
  return text.cast<std::string>();
}

// A single str or PathLike becomes a one-element list; anything else is iterated, and each element
// must itself be a path.
std::vector<std::string> pathList(const py::object& paths) {
  if (py::isinstance<py::str>(paths) || py::hasattr(paths, "__fspath__")) return {pathText(paths)};
  std::vector<std::string> list;
  for (const py::handle& p : paths) list.push_back(pathText(p));
  return list;
}

// A sequence of integers: a list, tuple or other iterable of ints, or a NumPy array of an integer
// dtype. Floats are refused rather than truncated; every value must fit 32 bits.
std::vector<int> integerSequence(const py::object& seq) {
  std::vector<int> values;
  auto take = [&](long long v) {
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
      throw zet_tool::UsageError("value " + std::to_string(v) + " does not fit 32 bits");
    values.push_back(static_cast<int>(v));
  };
  // NumPy arrays are read by dtype rather than element by element.
  if (py::isinstance<py::array>(seq)) {
    py::array array = seq.cast<py::array>();
    const char kind = array.dtype().kind();
    // Only the signed ('i') and unsigned ('u') integer kinds pass; bool ('b') and float ('f')
    // arrays are a TypeError.
    if (kind != 'i' && kind != 'u') throw py::type_error("the array must hold integers, not dtype " + py::str(array.dtype()).cast<std::string>());
    if (array.ndim() != 1) throw zet_tool::UsageError("the array must have one dimension");
    // forcecast with c_style yields a contiguous int64 view of the values, whatever the array's
    // own integer width or strides.
    auto wide = py::array_t<long long, py::array::c_style | py::array::forcecast>::ensure(array);
    // Unsigned arrays are read as uint64, because a value above the int64 maximum, e.g. 2**63,
    // would wrap to a negative number as long long. Only the upper bound needs a check.
    if (kind == 'u') {
      auto unsignedWide = py::array_t<unsigned long long, py::array::c_style | py::array::forcecast>::ensure(array);
      for (py::ssize_t i = 0; i < unsignedWide.size(); ++i) {
        const unsigned long long v = unsignedWide.at(i);
        if (v > static_cast<unsigned long long>(std::numeric_limits<int>::max()))
          throw zet_tool::UsageError("value " + std::to_string(v) + " does not fit 32 bits");
        values.push_back(static_cast<int>(v));
      }
      return values;
    }
    // take() checks both 32-bit bounds, e.g. -2**31 - 1 is refused.
    for (py::ssize_t i = 0; i < wide.size(); ++i) take(wide.at(i));
    return values;
  }
  for (const py::handle& item : seq) {
    // Python ints and NumPy integer scalars (anything with __index__), not bools or floats.
    if (!PyIndex_Check(item.ptr()) || py::isinstance<py::bool_>(item))
      throw py::type_error("the sequence must hold integers, not " + py::str(py::type::of(item).attr("__name__")).cast<std::string>());
    // PyNumber_Index returns a new reference, stolen here; null means Python already has an error
    // set, which error_already_set carries on.
    const py::object number = py::reinterpret_steal<py::object>(PyNumber_Index(item.ptr()));
    if (!number) throw py::error_already_set();
    long long v = 0;
    // The cast fails for integers beyond 64 bits, e.g. 2**70; that is reported as a UsageError
    // like any other value out of range.
    try {
      v = number.cast<long long>();
    } catch (const py::cast_error&) {
      throw zet_tool::UsageError("value " + py::str(number).cast<std::string>() + " does not fit 32 bits");
    }
    take(v);
  }
  return values;
}

// str is not text-like here: learn_sequence refuses it with a TypeError so that the caller chooses
// the encoding.
bool isTextLike(const py::object& seq) {
  return py::isinstance<py::bytes>(seq) || py::isinstance<py::bytearray>(seq) || py::isinstance<py::memoryview>(seq);
}

std::string textBytes(const py::object& seq) {
  if (py::isinstance<py::bytes>(seq)) return seq.cast<std::string>();
  // bytearray and memoryview are copied through builtins.bytes first.
  return py::bytes(py::module_::import("builtins").attr("bytes")(seq)).cast<std::string>();
}

// An integer argument in its range: a value of another type is a TypeError, one outside the range
// (however large: Python integers have no bound) a UsageError that says the range.
long long integerArgument(const py::object& value, const char* name, long long lowest, long long highest) {
  // bool is excluded by hand because it is a subclass of int.
  if (!py::isinstance<py::int_>(value) || py::isinstance<py::bool_>(value))
    throw py::type_error(std::string(name) + " must be an integer, not " +
                         py::str(py::type::of(value).attr("__name__")).cast<std::string>());
  long long number = 0;
  bool fits = true;
  try {
    // Fails for integers beyond the 64-bit range; they take the out-of-range message below.
    number = value.cast<long long>();
  } catch (const py::cast_error&) {
    fits = false;
  }
  if (!fits || number < lowest || number > highest) {
    // An upper bound of the int maximum reads as open, e.g. count=0 gives "count must be at least
    // 1, not 0"; other ranges are printed as "lowest ... highest".
    const std::string range = highest == std::numeric_limits<int>::max()
                                  ? "at least " + std::to_string(lowest)
                                  : std::to_string(lowest) + " ... " + std::to_string(highest);
    throw zet_tool::UsageError(std::string(name) + " must be " + range + ", not " + py::str(value).cast<std::string>());
  }
  return number;
}

// Model.phrases(): the model (kept alive by the binding) and the place in its walk.
struct PhraseIterator {
  // A raw pointer; the keep_alive on Model.phrases keeps the Model object alive as long as the
  // iterator.
  PythonModel* model;
  // Carries the position of the walk from one __next__ to the next.
  zet_tool::PhraseCursor cursor;
};

// None means not given. A given submatrix or language has passed integerArgument, so it is at
// least 0 and counts in the test below.
zet_tool::SubmatrixChoice choiceOf(const py::object& submatrix, const py::object& meter, const py::object& language) {
  zet_tool::SubmatrixChoice choice;
  constexpr long long kMostInt = std::numeric_limits<int>::max();
  if (!submatrix.is_none()) choice.submatrix = static_cast<int>(integerArgument(submatrix, "submatrix", 0, kMostInt));
  if (!meter.is_none()) choice.meter = meter.cast<std::string>();
  if (!language.is_none()) choice.language = static_cast<int>(integerArgument(language, "language", 0, kMostInt));
  // Adds up how many selectors were given; two or more, e.g. submatrix=2 with meter="3/4", is a
  // UsageError.
  if ((choice.submatrix >= 0) + !choice.meter.empty() + (choice.language >= 0) > 1)
    throw zet_tool::UsageError("submatrix, meter and language exclude each other");
  return choice;
}

long long seedOf(const py::object& seed) {
  // Any 64-bit integer is a seed, so only values beyond that range, or of another type, are
  // refused.
  return seed.is_none() ? kDefaultSeed
                        : integerArgument(seed, "seed", std::numeric_limits<long long>::min(),
                                          std::numeric_limits<long long>::max());
}

py::object jsonToPython(const nlohmann::json& value) {
  // A round trip through JSON text, so the result holds only plain dicts, lists, strings, numbers,
  // bools and None.
  return py::module_::import("json").attr("loads")(value.dump());
}

// Only the report's per-file rows are kept.
py::list learnRows(const zet_tool::LearnReport& report) { return jsonToPython(report.json()["files"]).cast<py::list>(); }

// The keys are the ones the score() docstring names for a sequence.
py::dict scoreDict(const zet_tool::Score& s) {
  py::dict d;
  d["submatrix"] = s.submatrix;
  d["items"] = s.items;
  d["averageLog2Probability"] = s.averageLog2();
  d["perplexity"] = s.perplexity();
  return d;
}

std::vector<std::string> settingList(const py::object& settings) {
  std::vector<std::string> list;
  if (settings.is_none()) return list;
  for (const auto& [name, value] : settings.cast<py::dict>()) {
    py::object v = py::reinterpret_borrow<py::object>(value);
    // Bools become "1" or "0", since str(True) would give "True"; other values go through str(),
    // e.g. {"x": 2.5} becomes "x=2.5".
    std::string text = py::isinstance<py::bool_>(v) ? std::string(v.cast<bool>() ? "1" : "0") : py::str(v).cast<std::string>();
    list.push_back(py::str(name).cast<std::string>() + "=" + text);
  }
  return list;
}

}  // namespace

// Module init: makes the exception types, installs the translator from the tool's C++ exceptions,
// then defines the functions and classes.
PYBIND11_MODULE(_zetmatrix, m) {
  m.doc() = "Learn sequences (music, text, integer series) into a matrix of counters and generate new ones.";

  errorType = PyErr_NewExceptionWithDoc("zetmatrix.Error", "A failure reported by zetmatrix.", PyExc_Exception, nullptr);
  // With ValueError as a second base, an `except ValueError` also catches a UsageError.
  py::tuple usageBases = py::make_tuple(py::handle(errorType), py::handle(PyExc_ValueError));
  usageErrorType = PyErr_NewExceptionWithDoc("zetmatrix.UsageError", "A bad argument (also a ValueError).",
                                             usageBases.ptr(), nullptr);
  // With OSError as a second base, an `except OSError` also catches a FileError.
  py::tuple fileBases = py::make_tuple(py::handle(errorType), py::handle(PyExc_OSError));
  fileErrorType = PyErr_NewExceptionWithDoc(
      "zetmatrix.FileError", "A file that is missing, unreadable, not a model, or cannot be written (also an OSError).",
      fileBases.ptr(), nullptr);
  m.add_object("Error", py::handle(errorType));
  m.add_object("UsageError", py::handle(usageErrorType));
  m.add_object("FileError", py::handle(fileErrorType));
  // FileError derives from ToolError, so it must be caught before ToolError. UsageError is not a
  // ToolError and has its own clause. Any other exception leaves this translator uncaught, and
  // pybind11 goes on to its own translators.
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const zet_tool::UsageError& e) {
      PyErr_SetString(usageErrorType, e.what());
    } catch (const zet_tool::FileError& e) {
      PyErr_SetString(fileErrorType, e.what());
    } catch (const zet_tool::ToolError& e) {
      PyErr_SetString(errorType, e.what());
    }
  });
  m.attr("DEFAULT_SEED") = kDefaultSeed;
  // Only the paths of the collected files are returned; "auto" goes through parseKind like any
  // other kind name.
  m.def(
      "_collect_files",
      [](const std::vector<std::string>& paths, const std::string& kind) {
        std::vector<std::string> files;
        for (const zet_tool::CorpusFile& f : zet_tool::collectCorpusFiles(paths, zet_tool::parseKind(kind)))
          files.push_back(f.path);
        return files;
      },
      py::arg("paths"), py::arg("kind") = "auto",
      "The training files below the paths (files and folders), in the order a model learns them.");

  m.def(
      "_assemble",
      [](const std::vector<std::string>& models, const std::string& out, const std::vector<std::vector<int>>& shares) {
        // The arguments are already C++ vectors, so no Python object is touched while the lock is
        // released.
        py::gil_scoped_release release;
        return zet_tool::assembleModelFiles(models, out, shares);
      },
      py::arg("models"), py::arg("out"), py::arg("shares") = std::vector<std::vector<int>>{},
      "Joins model files whose submatrices are all distinct into one model file; returns where each "
      "submatrix came from, as (model index, submatrix ID there). Each list of model indexes in "
      "`shares` names models that learned the same texts in shares of the first values: their "
      "submatrices of one ID join into one.");

  py::class_<PhraseIterator>(m, "PhraseIterator", "An iterator over a model's phrases (see Model.phrases).")
      .def("__iter__", [](PhraseIterator& self) -> PhraseIterator& { return self; })
      .def("__next__", [](PhraseIterator& self) {
        PythonModel::Phrase p;
        bool more = false;
        {
          py::gil_scoped_release release;
          more = self.model->nextPhrase(self.cursor, &p);
        }
        // Ends the Python iteration once the cursor has no phrase left.
        if (!more) throw py::stop_iteration();
        py::tuple path(p.path.size());
        for (size_t i = 0; i < p.path.size(); ++i) path[i] = py::int_(p.path[i]);
        // Shaped ((submatrix, path), (written, withSuccessor, withoutPredecessor)), so
        // dict(model.phrases()) keys each phrase by submatrix and path.
        return py::make_tuple(py::make_tuple(p.submatrix, path),
                              py::make_tuple(p.written, p.withSuccessor, p.withoutPredecessor));
      });

  py::class_<PythonModel>(m, "Model", R"(A model: a matrix of counters learned from sequences, and the generator drawing from it.

Model(level="medium", kind="auto", max_length=None, settings=None) makes a new, empty model.

level       "medium" (items) or "full" (items and the symbols of a hierarchy).
kind        what learn() takes files as by default: "auto" (by suffix: .mid .midi, .krn, .txt),
            "midi", "kern" or "text".
max_length  the longest phrase learned, in items (1 ... 4096); None keeps each kind's default
            (music 12 items per the model's profile, text 64 bytes).
settings    a dict of global parameters by name, as `zetmatrix learn --set NAME=VALUE` takes them.
words       (level "full" only) every text learned also teaches its words, in order, to a word level
            above its text submatrix, as `zetmatrix learn --level full --words` does; generate(...,
            words=True) then draws words, and score() adds a figure per word.
word_length with words: the longest phrase of the word level, in words (`--word-length`); None
            keeps the symbol profile's.

A model holds native memory: close() it (or use it in a with-block) when done. Every method of a
closed model raises UsageError. Errors are zetmatrix.Error; bad arguments also ValueError
(zetmatrix.UsageError), files also OSError (zetmatrix.FileError).)")
      .def(py::init([](const std::string& level, const std::string& kind, const py::object& maxLength,
                       const py::object& settings, bool words, const py::object& wordLength) {
             // None becomes 0, which PythonModel receives as "keep each kind's default"; a given
             // length must be 1 ... kZetMaxDim.
             const int length =
                 maxLength.is_none() ? 0 : static_cast<int>(integerArgument(maxLength, "max_length", 1, kZetMaxDim));
             const int wordPhrase =
                 wordLength.is_none() ? 0 : static_cast<int>(integerArgument(wordLength, "word_length", 1, kZetMaxDim));
             // A word length makes no sense without a word level.
             if (wordPhrase > 0 && !words) throw zet_tool::UsageError("word_length needs words=True");
             // Read while the lock is still held, since it iterates a Python dict.
             std::vector<std::string> list = settingList(settings);
             py::gil_scoped_release release;
             return std::make_unique<PythonModel>(level, kind, length, list, words, wordPhrase);
           }),
           py::arg("level") = "medium", py::arg("kind") = "auto", py::arg("max_length") = py::none(),
           py::arg("settings") = py::none(), py::arg("words") = false, py::arg("word_length") = py::none())
      .def_static(
          "load",
          [](const py::object& path) {
            // Converted before the lock is released, since pathText calls os.fspath.
            const std::string p = pathText(path);
            py::gil_scoped_release release;
            return PythonModel::load(p);
          },
          py::arg("path"), "Loads a model file written by save() or by the command-line tool.")
      .def(
          "learn",
          [](PythonModel& self, const py::object& paths, const py::object& kind, bool strict) {
            const std::vector<std::string> list = pathList(paths);
            // None becomes an empty string, which self.learn receives as "no kind given".
            const std::string k = kind.is_none() ? std::string() : kind.cast<std::string>();
            zet_python::LearnSummary summary;
            {
              py::gil_scoped_release release;
              // The whole learning pass runs without the interpreter lock; the result dict is
              // built after it is taken back.
              summary = self.learn(list, k, strict);
            }
            py::dict d;
            d["learned"] = summary.learned;
            d["items"] = summary.items;
            d["unit"] = summary.unit;
            py::list refused;
            // Each refused file becomes a (file, reason) tuple.
            for (const auto& [file, reason] : summary.refused) refused.append(py::make_tuple(file, reason));
            d["refused"] = refused;
            d["files"] = learnRows(summary.report);
            return d;
          },
          py::arg("paths"), py::arg("kind") = py::none(), py::arg("strict") = false,
          R"(Learns files and folders (a path or a list of paths; folders recursively, in sorted order).

MIDI and kern files go into the submatrix of their meter, texture, style and sound family; text
files into the text submatrix of the model's language. A file the library refuses (damaged, not of
its kind) is skipped and listed; with strict=True it raises FileError instead (the files before it
stay learned). A MIDI or kern file without a time signature is learned as 4/4; a track whose
meter changes is learned stretch by stretch, each in the submatrix of its meter. Returns
{"learned": files learned whole or in part, "items": notes or bytes, "unit": ..., "refused":
[(file, reason), ...], "files": [row, ...]}, a row per file as `zetmatrix learn --json` prints
it: {"file", "kind", "status" ("learned", "partly" or "refused"), "reason" (unless learned),
"tracks" and "notes" (music) or "bytes" (text)}.)")
      .def(
          "learn_sequence",
          [](PythonModel& self, const py::object& seq) -> py::object {
            // Bytes-like input is text and returns a count of bytes; anything else is an integer
            // series and returns a submatrix ID.
            if (isTextLike(seq)) {
              const std::string bytes = textBytes(seq);
              long long learned = 0;
              {
                py::gil_scoped_release release;
                learned = self.learnText(bytes);
              }
              return py::int_(learned);
            }
            // Checked after the bytes test, so a str gets its own message rather than failing in
            // integerSequence.
            if (py::isinstance<py::str>(seq)) throw py::type_error("text must be bytes (8-bit); encode the str first");
            const std::vector<int> values = integerSequence(seq);
            int id = -1;
            {
              py::gil_scoped_release release;
              id = self.learnSeries(values);
            }
            return py::int_(id);
          },
          py::arg("seq"),
          R"(Learns one sequence. Integers (a list or a NumPy array of an integer dtype) go into the
integer series submatrix (created the first time) and the submatrix ID is returned; bytes go into
the text submatrix of the model's language and the number of bytes is returned.)")
      .def(
          "_plan",
          [](PythonModel& self, const std::vector<std::string>& files, const py::object& kind) {
            const std::string k = kind.is_none() ? std::string() : kind.cast<std::string>();
            std::vector<zet_tool::FilePlan> plans;
            {
              py::gil_scoped_release release;
              plans = self.plan(files, k);
            }
            py::list out;
            // One dict per file, with the FilePlan fields under the names the Python side reads.
            for (const zet_tool::FilePlan& p : plans) {
              py::dict d;
              d["path"] = p.path;
              d["kind"] = zet_tool::kindName(p.kind);
              d["refusal"] = p.refusal;
              d["items"] = p.items;
              d["keys"] = p.keys;
              d["language"] = p.language;
              d["cuts"] = p.cuts;
              d["byte_counts"] = p.byteCounts;
              out.append(d);
            }
            return out;
          },
          py::arg("files"), py::arg("kind") = py::none(),
          "The planning pass of distributed learning: each file as learn() would take it, learning nothing.")
      .def(
          "_learn_text_piece",
          [](PythonModel& self, const std::string& path, long long begin, long long end, int language,
             const std::vector<int>& firstValues) {
            // pybind11 has converted every argument before the body runs, so the lock is released
            // for the whole call.
            py::gil_scoped_release release;
            return self.learnTextPiece(path, begin, end, language, firstValues);
          },
          py::arg("path"), py::arg("begin"), py::arg("end"), py::arg("language"),
          py::arg("first_values") = std::vector<int>{},
          "Bytes [begin, end) of a text file, cut where a plan allows, learned in the language of the whole; "
          "with first_values, only the phrases that begin with one of them (a share of the text).")
      .def(
          "generate",
          [](PythonModel& self, const py::object& countObject, const py::object& seed, const py::object& submatrix,
             const py::object& meter, const py::object& language, const py::object& primeObject,
             bool words) -> py::object {
            // count must be at least 1; there is no upper bound but the int range.
            const int count = static_cast<int>(integerArgument(countObject, "count", 1, std::numeric_limits<int>::max()));
            zet_tool::SubmatrixChoice choice = choiceOf(submatrix, meter, language);
            // Set after choiceOf, so words combines with any one of the three selectors.
            choice.words = words;
            const long long s = seedOf(seed);
            std::vector<int> prime;
            if (isTextLike(primeObject)) {
              // Each byte is pushed as unsigned char, so a text prime holds values 0 ... 255.
              for (unsigned char byte : textBytes(primeObject)) prime.push_back(byte);
            } else if (!primeObject.is_none()) {
              py::object flat = primeObject;
              // ravel flattens rows of values, e.g. an array of shape (2, 3) becomes six values in
              // row order, since integerSequence takes one dimension only.
              if (py::isinstance<py::array>(primeObject)) flat = primeObject.attr("ravel")();
              prime = integerSequence(flat);
            }
            PythonModel::Generated g;
            {
              py::gil_scoped_release release;
              g = self.generate(count, s, choice, prime);
            }
            if (g.text) return py::bytes(g.bytes);
            // Rows of `dimension` values each: 12 values of dimension 3 give shape (4, 3);
            // dimension 1 gives a flat array of all the values.
            const py::ssize_t n = static_cast<py::ssize_t>(g.items.size()) / g.dimension;
            py::array_t<int32_t> out = g.dimension == 1 ? py::array_t<int32_t>(n) : py::array_t<int32_t>({n, static_cast<py::ssize_t>(g.dimension)});
            std::copy(g.items.begin(), g.items.end(), out.mutable_data());
            return out;
          },
          py::arg("count"), py::arg("seed") = py::none(), py::arg("submatrix") = py::none(), py::arg("meter") = py::none(),
          py::arg("language") = py::none(), py::arg("prime") = py::none(), py::arg("words") = false,
          R"(Generates `count` items from one submatrix: the given `submatrix` ID, the MIDI submatrix of
`meter` ("3/4"), the text submatrix of `language`, or else the first non-empty one. words=True
draws `count` words from the word level above that text submatrix (a model made with words=True)
and returns them as text, each followed by a space.

Text comes back as bytes; every other kind as a NumPy int32 array, one row of values per item
(one value per item for integer series). seed=None uses DEFAULT_SEED, the command-line tool's
default, so the same model, count and seed give the same items here and there.

Generation starts from the submatrix's neutral start: a series learned by its differences (the
integer series profile) then rebuilds its values from 0. `prime` (whole items, as learned: a list
of integers, or rows of values; bytes for text) makes it go on from those items instead, e.g.
prime=[1, 2, 3] continues a series from 3, prime=b"Tom said" a text after those words. Items the
submatrix never learned leave it at its neutral start.)")
      .def(
          "generate_midi",
          [](PythonModel& self, const py::object& path, const py::object& countObject, const py::object& seed,
             const py::object& submatrix, const py::object& meter, const py::object& tempoObject,
             const py::object& keyObject) {
            const int count = static_cast<int>(integerArgument(countObject, "count", 1, std::numeric_limits<int>::max()));
            const std::string p = pathText(path);
            const zet_tool::SubmatrixChoice choice = choiceOf(submatrix, meter, py::none());
            const long long s = seedOf(seed);
            double tempo = 0;
            if (!tempoObject.is_none()) {
              // Any int or float passes except bool, which is an int to Python.
              if (py::isinstance<py::bool_>(tempoObject) ||
                  !(py::isinstance<py::int_>(tempoObject) || py::isinstance<py::float_>(tempoObject)))
                throw py::type_error("tempo must be a number of beats per minute, not " +
                                     py::str(py::type::of(tempoObject).attr("__name__")).cast<std::string>());
              tempo = tempoObject.cast<double>();
              // A tempo of 0 stands for "not given" in the call below, so an explicit 0 is refused
              // here.
              if (tempo == 0) throw zet_tool::UsageError("tempo: 0 is not a tempo of 4 ... 1000 beats per minute");
            }
            if (!keyObject.is_none() && !py::isinstance<py::str>(keyObject))
              throw py::type_error("key must be a key name such as \"G\" or \"e\", not " +
                                   py::str(py::type::of(keyObject).attr("__name__")).cast<std::string>());
            const std::string key = keyObject.is_none() ? std::string() : keyObject.cast<std::string>();
            // Likewise an empty key stands for "not given", so an explicit '' is refused.
            if (!keyObject.is_none() && key.empty()) throw zet_tool::UsageError("key: '' is not a key");
            py::gil_scoped_release release;
            return self.generateMidi(p, count, s, choice, tempo, key);
          },
          py::arg("path"), py::arg("count"), py::arg("seed") = py::none(), py::arg("submatrix") = py::none(),
          py::arg("meter") = py::none(), py::arg("tempo") = py::none(), py::arg("key") = py::none(),
          R"(Writes `count` generated items of a MIDI submatrix to a Standard MIDI file, exactly as
`zetmatrix generate MODEL -n COUNT -o PATH --seed SEED` does. Returns the submatrix ID used.

tempo (beats per minute, 4 ... 1000) and key (a key name: "C", "G", "Bb", "F#" major, lower
case for minor: "e", "f#") set the piece's tempo and key signature as --tempo and --key do;
left out, the piece takes those of the music learned into its submatrix (120 bpm and C major
when the model knows none).)")
      .def(
          "score",
          [](PythonModel& self, const py::object& what, const py::object& submatrix) -> py::object {
            // None becomes -1, the value the PythonModel scoring methods receive as "no submatrix
            // chosen".
            const int id = submatrix.is_none()
                               ? -1
                               : static_cast<int>(integerArgument(submatrix, "submatrix", 0, std::numeric_limits<int>::max()));
            if (!submatrix.is_none() && id < 0) throw zet_tool::UsageError("submatrix must be 0 or more");
            // A str or PathLike is a file to score; everything else is an in-memory sequence.
            if (py::isinstance<py::str>(what) || py::hasattr(what, "__fspath__")) {
              const std::string path = pathText(what);
              zet_tool::FileScore scored;
              {
                py::gil_scoped_release release;
                scored = self.scoreFile(path, id);
              }
              return jsonToPython(scored.json());
            }
            // Filled with one log2 probability per item scored.
            std::vector<double> log2;
            zet_tool::Score score;
            if (isTextLike(what)) {
              const std::string bytes = textBytes(what);
              py::gil_scoped_release release;
              score = self.scoreText(bytes, id, &log2);
            } else {
              const std::vector<int> values = integerSequence(what);
              py::gil_scoped_release release;
              score = self.scoreSeries(values, id, &log2);
            }
            py::dict d = scoreDict(score);
            py::array_t<double> probabilities(static_cast<py::ssize_t>(log2.size()));
            std::copy(log2.begin(), log2.end(), probabilities.mutable_data());
            d["log2Probabilities"] = probabilities;
            // Word scores exist only for text, under the text submatrix actually used,
            // score.submatrix.
            if (isTextLike(what)) {
              std::optional<zet_tool::WordScore> words;
              {
                // Converted again because the earlier bytes string belonged to the branch above.
                const std::string bytes = textBytes(what);
                py::gil_scoped_release release;
                words = self.scoreWords(bytes, score.submatrix);
              }
              // An empty optional leaves the "words" key out of the result.
              if (words) {
                py::dict w = scoreDict(words->score);
                w["textSubmatrix"] = words->textSubmatrix;
                w["unknownWords"] = words->unknownWords;
                d["words"] = w;
              }
            }
            return d;
          },
          py::arg("seq_or_path"), py::arg("submatrix") = py::none(),
          R"(How probable a file or a sequence is under the model, by the library's estimator (an escape
to shorter contexts; never a probability of zero).

A path (str or os.PathLike) is scored as `zetmatrix score --json` reports it: a MIDI or kern file
track by track (and stretch by stretch of one meter), each in the submatrix learning would put it
in (or in `submatrix`); a text file under every text submatrix (or `submatrix`). The result is
{"file", "items", "averageLog2Probability", "bitsPerItem", "perplexity" (the file's figure: the
tracks scored together, or the text's best submatrix; None when nothing was scored), "scores":
[{"submatrix", "items", "averageLog2Probability", "bitsPerItem", "perplexity"}] (per submatrix),
"best", "tracks": [{"file", "track", "meter", "texture", "soundFamily", "submatrix", "items",
"averageLog2Probability", "bitsPerItem", "perplexity"}, or {"file", "track", ..., "submatrix": None,
"reason"} for a track not scored]}. Integers are scored under the integer series submatrix,
bytes under the first text submatrix (or `submatrix`): {"submatrix", "items",
"averageLog2Probability", "perplexity", "log2Probabilities" (a NumPy array, one per item)}, and
where that submatrix has a word level, "words": the known words scored under it ({"submatrix",
"textSubmatrix", "items" (words), "unknownWords", "averageLog2Probability", "perplexity"}); a text
file's result has such a row per word level under "words".)")
      .def(
          "info",
          [](PythonModel& self) {
            nlohmann::json report;
            {
              // Another model may hold the library while it learns: wait for it without the
              // interpreter lock, so that the interpreter's other threads go on.
              py::gil_scoped_release release;
              report = self.info();
            }
            return jsonToPython(report);
          },
          "The model's level, block, memory and one dict per non-empty submatrix, as `zetmatrix info --json`.")
      .def(
          "phrases",
          [](PythonModel& self, const py::object& submatrix) {
            // Starts with a default cursor, so without `submatrix` the walk covers every
            // submatrix.
            PhraseIterator iterator{&self, {}};
            if (!submatrix.is_none())
              iterator.cursor.submatrix =
                  static_cast<int>(integerArgument(submatrix, "submatrix", 0, std::numeric_limits<int>::max()));
            // Checked here so that a closed model fails at phrases() rather than at the first
            // next().
            self.requireOpen();
            return iterator;
          },
          py::arg("submatrix") = py::none(), py::keep_alive<0, 1>(),
          R"(Every phrase the model learned, one at a time: pairs ((submatrix, (index values...)),
(writeCount, writeCountWithSuccessor, writeCountWithoutPredecessor)), in the model's block order;
dict(model.phrases()) makes the table. The phrases are the elements with a write count, as many
as info() counts as "phrases"; the index values are the preprocessed items' values from the
submatrix's root. Of every submatrix, or of `submatrix` alone. The iterator holds one phrase at a
time, whatever the model's size; learning into the model while iterating leaves the iteration
well-defined but not a snapshot.)")
      .def(
          "save",
          [](PythonModel& self, const py::object& path) {
            const std::string p = pathText(path);
            py::gil_scoped_release release;
            // The lock is released for the whole save, the write included.
            self.save(p);
          },
          py::arg("path"), "Writes the model to a file, whole or not at all (an earlier file stays intact on failure).")
      .def(
          "merge",
          [](PythonModel& self, PythonModel& other) {
            py::gil_scoped_release release;
            // Both models are reached only through their C++ objects, so no Python object is
            // touched without the lock.
            self.merge(other);
          },
          py::arg("other"),
          R"(Adds the counters of another model of the same level into this one: submatrices are matched by
their settings (kind, meter, texture, style, sound family, language), others are carried over.
Models learned from parts of a corpus merge into the model of the whole.)")
      .def("close", &PythonModel::close, py::call_guard<py::gil_scoped_release>(),
           "Releases the model's memory; the model cannot be used afterwards.")
      .def_property_readonly(
          "closed",
          [](PythonModel& self) {
            py::gil_scoped_release release;
            // Like every call into PythonModel here, this read runs without the interpreter lock.
            return self.closed();
          },
          "True after close().")
      .def_property_readonly(
          "level",
          [](PythonModel& self) {
            py::gil_scoped_release release;
            return self.level();
          },
          "\"medium\" or \"full\".")
      .def("__enter__", [](PythonModel& self) -> PythonModel& { return self; }, py::return_value_policy::reference)
      .def("__exit__",
           [](PythonModel& self, const py::args&) {
             py::gil_scoped_release release;
             // Closes whether or not the block raised; returning None lets any exception from the
             // block propagate.
             self.close();
           })
      .def("__repr__", [](PythonModel& self) {
        py::gil_scoped_release release;
        // A closed model gets a fixed text without calling level() or source().
        if (self.closed()) return std::string("<zetmatrix.Model (closed)>");
        return "<zetmatrix.Model " + self.level() + " level, " + self.source() + ">";
      });
}
