// zetmatrix: learn sequences from MIDI, kern and text files into a model, and generate, inspect,
// score and merge models. Exit code 0 on success, 2 on a usage error, 1 on any other failure;
// errors go to standard error as one line that names the file and the reason.
#include <cstdio>
#include <exception>
#include <iostream>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "global_parameters.h"
#include "model_file.h"
#include "temporary_file.h"
#include "model_report.h"
#include "tool_error.h"

using namespace zet_tool;

namespace {

// std::endl flushes, so the one error line reaches standard error before the process exits with
// the returned code.
int fail(int code, const std::string& message) {
  std::cerr << "zetmatrix: " << message << std::endl;
  return code;
}

// Joins the names with ", " and no leading separator: names a and b give "a, b".
std::string parameterList() {
  std::string list;
  for (const std::string& name : globalParameterNames()) list += (list.empty() ? "" : ", ") + name;
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  // These two calls run before any argument is parsed, so they happen for every command, including
  // --help and --version.
  silenceLibrary();
  removeIntermediatesOfEndedProcesses();
  CLI::App app{"zetmatrix: learns sequences (MIDI, kern, text) into a model of counters and generates new ones"};
  // Exactly one subcommand must be given; none, or an unknown one, raises a ParseError and exits
  // with the usage code.
  app.require_subcommand(1);
  app.set_version_flag("--version", "zetmatrix 0.1.0");

  // Each subcommand has its own options struct, filled in by app.parse; flags of the same name on
  // different subcommands (--json, --max-length) therefore land in different fields.
  LearnOptions learn;
  CLI::App* learnCommand = app.add_subcommand("learn", "learn files and folders into a model (added to it when it exists)");
  learnCommand->add_option("PATH", learn.paths, "files and folders (searched recursively)")->required();
  learnCommand->add_option("-o,--output", learn.model, "the model file")->required();
  // capture_default_str shows the struct's initial value as the default in --help.
  learnCommand->add_option("--kind", learn.kind, "midi, kern, text or auto (by suffix)")->capture_default_str();
  learnCommand->add_option("--level", learn.level, "medium or full (a new model)")->capture_default_str();
  // No default is captured here: the field's initial value is the unset marker that runLearn tests
  // against.
  learnCommand->add_option("--max-length", learn.maxLength,
                           "the maximal phrase length L (a new model: 16 notes for music, 64 bytes for text)");
  learnCommand->add_option("--set", learn.settings, "NAME=VALUE: a global parameter (" + parameterList() + ")");
  learnCommand->add_option("--submatrices", learn.submatrices,
                            "how many submatrices a new model has room for (one per meter, texture and sound family met)")
      ->capture_default_str();
  learnCommand->add_flag("--words", learn.words,
                         "also learn the words of every text into a word level above its text submatrix (a full-level "
                         "model: --level full; a model that has it keeps learning words)");
  learnCommand->add_option("--word-length", learn.wordLength,
                           "with --words: the longest phrase of the word level, in words (the context generation "
                           "draws words from is one shorter)");
  learnCommand->add_flag("-q,--quiet", learn.quiet, "no progress bar");
  learnCommand->add_flag("--json", learn.json, "a JSON summary with a row per file on standard output");

  GenerateOptions generate;
  CLI::App* generateCommand = app.add_subcommand("generate", "generate MIDI or text from a model");
  generateCommand->add_option("MODEL", generate.model, "the model file")->required();
  // count and sentences keep their option handles so that giving both can be refused at parse time
  // (exit 2) before runGenerate checks them again.
  auto* count = generateCommand->add_option("-n,--count", generate.count,
                                            "items to draw (MIDI), bytes to write (text) or words (--words)");
  auto* sentences = generateCommand->add_option("--sentences", generate.sentences,
                                                "text: write this many whole sentences instead of -n bytes");
  count->excludes(sentences);
  generateCommand->add_option("-o,--output", generate.output, "the output file (- for text to standard output)")->required();
  generateCommand->add_option("--seed", generate.seed, "the seed of the successor draws")->capture_default_str();
  auto* submatrix = generateCommand->add_option("--submatrix", generate.submatrix, "the submatrix ID");
  auto* meter = generateCommand->add_option(
      "--meter", generate.meter,
      "a MIDI submatrix of this time signature, e.g. 3/4: the first of chords (all voices of a piece together) when "
      "there is one, else the first (--texture chooses)");
  auto* texture = generateCommand->add_option(
      "--texture", generate.texture,
      "among the MIDI submatrices (of --meter): chords (notes starting together: a piece's voices learned as one "
      "track) or single (one voice)");
  auto* language = generateCommand->add_option("--language", generate.language, "the text submatrix of this language");
  // The meter may be combined with a texture, but the submatrix excludes meter, language and
  // texture, and the language excludes the texture and the meter, so each pair below is refused at
  // parse time.
  submatrix->excludes(meter)->excludes(language)->excludes(texture);
  language->excludes(texture);
  meter->excludes(language);
  generateCommand->add_flag("--words", generate.words,
                            "draw words from the word level of the text submatrix and write them with a space after "
                            "each; -n counts words");
  generateCommand->add_option("--svg", generate.svg, "also draw the generated MIDI as a piano roll (SVG)");
  generateCommand->add_option("--png", generate.png, "also draw the piano roll as a PNG picture");
  generateCommand->add_option("--prime", generate.prime,
                              "go on from these items: text for a text submatrix (\"Tom said\"), for MIDI whole items "
                              "as integers (pitch,start,duration,...: \"60,0,768,62,768,768\"); a text goes on after "
                              "them; items the submatrix never learned leave it at its neutral start");
  generateCommand->add_option("--tempo", generate.tempo,
                              "MIDI: the tempo in beats per minute (else the training data's, else 120)");
  generateCommand->add_option("--key", generate.key,
                              "MIDI: the key signature, upper case major and lower case minor: C, G, Bb, e, f# "
                              "(else the training data's, else C)");

  InfoOptions info;
  CLI::App* infoCommand = app.add_subcommand("info", "show a model's level, settings and submatrices");
  infoCommand->add_option("MODEL", info.model, "the model file")->required();
  infoCommand->add_flag("--json", info.json, "as JSON");
  // The footer shows kCountDefinitions under info's help text.
  infoCommand->footer(kCountDefinitions);

  ScoreOptions score;
  CLI::App* scoreCommand =
      app.add_subcommand("score", "average log2-probability per item and perplexity of files under a model");
  scoreCommand->add_option("MODEL", score.model, "the model file")->required();
  scoreCommand->add_option("FILE", score.files, "MIDI, kern or text files")->required();
  scoreCommand->add_option("--submatrix", score.submatrix, "only this submatrix");
  scoreCommand->add_flag("--json", score.json, "as JSON");

  MergeOptions merge;
  CLI::App* mergeCommand = app.add_subcommand("merge", "add the counters of models learned apart into one model");
  // expected(2, -1) asks for at least two model files, with no upper bound.
  mergeCommand->add_option("MODELS", merge.models, "two or more model files")->required()->expected(2, -1);
  mergeCommand->add_option("-o,--output", merge.output, "the merged model file")->required();

  PruneOptions prune;
  CLI::App* pruneCommand = app.add_subcommand(
      "prune",
      "make a model smaller; --overdetermined keeps the same generated items for every seed, a --max-length below "
      "the contexts a submatrix draws from can change them (prune says where)");
  pruneCommand->add_option("MODEL", prune.model, "the model file")->required();
  pruneCommand->add_option("-o,--output", prune.output, "the pruned model file")->required();
  pruneCommand->add_option("--max-length", prune.maxLength, "remove the phrases longer than L items (contexts of up to L - 1 items keep their successors)");
  pruneCommand->add_flag("--overdetermined", prune.overdetermined, "remove the phrase ends a shorter context predicts, where no draw changes");

  VerifyOptions verify;
  CLI::App* verifyCommand = app.add_subcommand("verify", "run the self-tests on every submatrix of a model");
  verifyCommand->add_option("MODEL", verify.model, "the model file")->required();

  DemoOptions demo;
  CLI::App* demoCommand = app.add_subcommand("demo", "learn the bundled tunes and text and generate from them");
  demoCommand->add_option("--out", demo.out, "the folder for the generated files")->capture_default_str();

  // Help and version requests arrive as exceptions; app.exit prints the text they ask for and
  // returns their exit code, while any other parse error gets the usage code and a pointer to
  // --help.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return fail(kExitUsage, std::string(e.what()) + " (see zetmatrix --help)");
  }

  // require_subcommand(1) lets only one subcommand be parsed, so at most one of these runs.
  try {
    if (learnCommand->parsed()) runLearn(learn, std::cout);
    if (generateCommand->parsed()) runGenerate(generate, std::cout);
    if (infoCommand->parsed()) runInfo(info, std::cout);
    if (scoreCommand->parsed()) runScore(score, std::cout);
    if (mergeCommand->parsed()) runMerge(merge, std::cout);
    if (pruneCommand->parsed()) runPrune(prune, std::cout);
    if (verifyCommand->parsed()) runVerify(verify, std::cout);
    if (demoCommand->parsed()) runDemo(demo, std::cout);
  } catch (const UsageError& e) {
    return fail(kExitUsage, e.what());
  } catch (const ToolError& e) {
    return fail(kExitFailure, e.what());
  } catch (const std::exception& e) {
    return fail(kExitFailure, e.what());
  }
  // Reached only when the chosen command returned without throwing.
  return kExitSuccess;
}
