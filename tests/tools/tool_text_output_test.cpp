// Generated text as a reader gets it: LF line ends (CR LF when the training text had them), every
// sentence starting at a word's start, exactly the bytes asked for, or whole sentences.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "tools/tool_test_util.h"

namespace {

using namespace tool_test;

const std::string kText = std::string(ZET_DEMO_TEXT) + "/tom-sawyer-chapter-1.txt";

class TextOutput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new TempDir;
    ASSERT_EQ(zetmatrix(dir->path(), {"learn", kText, "-o", dir->file("lf.zmx"), "-q"}).exitCode, 0);
    // The same text with CR LF line ends.
    std::string crlf;
    for (char c : readFile(kText)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    writeFile(dir->file("crlf.txt"), crlf);
    ASSERT_EQ(zetmatrix(dir->path(), {"learn", dir->file("crlf.txt"), "-o", dir->file("crlf.zmx"), "-q"}).exitCode, 0);
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  static std::string generate(const std::string& model, std::vector<std::string> args) {
    args.insert(args.begin(), {"generate", dir->file(model), "-o", "-"});
    const ToolRun run = zetmatrix(dir->path(), args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out;
  }
  static TempDir* dir;
};
TempDir* TextOutput::dir = nullptr;

// A line end is LF on this system (the library's own output writes CR LF).
TEST_F(TextOutput, LinesEndWithLineFeedsAndTheCountIsExact) {
  for (const char* seed : {"1", "7"}) {
    const std::string text = generate("lf.zmx", {"-n", "3000", "--seed", seed});
    EXPECT_EQ(text.size(), 3000u);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_GT(lines(text), 5);
  }
}

// Every line starts with a word that starts a word somewhere in the training text: no "HROUGH"
// for "THROUGH", no "HAPTER" for "CHAPTER".
TEST_F(TextOutput, EverySentenceStartsAtAWordStart) {
  const std::string training = readFile(kText);
  std::set<std::string> wordStarts;
  for (size_t i = 0; i < training.size(); ++i) {
    // After a blank, or an opening quote or bracket.
    const char before = i > 0 ? training[i - 1] : ' ';
    if (static_cast<unsigned char>(before) > 32 && before != '"' && before != '\'' && before != '(') continue;
    for (size_t n = 1; n <= 4 && i + n <= training.size(); ++n) wordStarts.insert(training.substr(i, n));
  }
  int checked = 0;
  for (const char* seed : {"1", "2", "3", "6", "9", "12"}) {
    std::istringstream text(generate("lf.zmx", {"-n", "2000", "--seed", seed}));
    for (std::string line; std::getline(text, line);) {
      const std::string opening = line.substr(0, std::min<size_t>(4, line.find(' ')));
      if (opening.empty()) continue;
      EXPECT_TRUE(wordStarts.count(opening)) << "'" << line << "' (seed " << seed << ")";
      ++checked;
    }
  }
  EXPECT_GT(checked, 30);
}

// Text learned with CR LF line ends is written with them, to a file and to standard output, after
// a prune, and still exactly -n bytes: where the count ends between CR and LF, the line end is
// cut to a blank rather than leave a lone CR.
TEST_F(TextOutput, TrainingTextWithCrLfGivesCrLfLineEnds) {
  EXPECT_NE(readFile(dir->file("crlf.zmx.text.json")).find("\"crlf\": "), std::string::npos);
  ASSERT_EQ(zetmatrix(dir->path(), {"prune", dir->file("crlf.zmx"), "--max-length", "40", "-o", dir->file("pruned.zmx")})
                .exitCode,
            0);
  for (const char* model : {"crlf.zmx", "pruned.zmx"}) {
    SCOPED_TRACE(model);
    const std::string text = generate(model, {"-n", "3000", "--seed", "7"});
    ASSERT_EQ(text.size(), 3000u);
    size_t ends = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\n') continue;
      EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "a lone LF at " << i;
      ++ends;
    }
    EXPECT_GT(ends, 5u);
    ASSERT_EQ(zetmatrix(dir->path(), {"generate", dir->file(model), "-n", "3000", "--seed", "7", "-o", dir->file("out.txt")})
                  .exitCode,
              0);
    EXPECT_EQ(readFile(dir->file("out.txt")), text) << "a file holds what standard output gets";
  }
  // A count that ends on the CR of the first line end.
  const std::string text = generate("crlf.zmx", {"-n", "3000", "--seed", "7"});
  const size_t cr = text.find("\r\n");
  ASSERT_NE(cr, std::string::npos);
  const std::string cut = generate("crlf.zmx", {"-n", std::to_string(cr + 1), "--seed", "7"});
  EXPECT_EQ(cut, text.substr(0, cr) + " ");
  // A model learned without the sidecar (or from LF text) keeps LF.
  std::filesystem::remove(dir->file("pruned.zmx.text.json"));
  EXPECT_EQ(generate("pruned.zmx", {"-n", "3000", "--seed", "7"}).find('\r'), std::string::npos);
}

TEST_F(TextOutput, SentencesAreWholeAndCounted) {
  for (const char* n : {"1", "4"}) {
    const std::string text = generate("lf.zmx", {"--sentences", n, "--seed", "3"});
    EXPECT_EQ(lines(text), std::stoi(n)) << text;
    EXPECT_EQ(text.back(), '\n');
  }
  const ToolRun both = zetmatrix(dir->path(), {"generate", dir->file("lf.zmx"), "-o", "-", "-n", "5", "--sentences", "2"});
  EXPECT_EQ(both.exitCode, 2);
}

}  // namespace
