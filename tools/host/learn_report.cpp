/*
 * Works out every summary figure from the stored rows on each call, so the counts always match the
 * rows added so far. json() puts the rows and the same totals into one object. Refused files count
 * toward neither meter figure, whatever their flags say.
 */
#include "learn_report.h"

namespace zet_tool {

int LearnReport::count(LearnStatus status) const {
  int n = 0;
  // A bool adds 0 or 1, so this counts the rows of the given status.
  for (const LearnRow& r : _rows) n += r.outcome.status == status;
  return n;
}

long long LearnReport::items() const {
  long long n = 0;
  for (const LearnRow& r : _rows) n += r.outcome.items;
  return n;
}

int LearnReport::assumedFourFour() const {
  int n = 0;
  for (const LearnRow& r : _rows) n += r.outcome.status != LearnStatus::kRefused && r.outcome.assumedFourFour;
  return n;
}

int LearnReport::meterChanges() const {
  int n = 0;
  for (const LearnRow& r : _rows) n += r.outcome.status != LearnStatus::kRefused && r.outcome.meterChanges > 0;
  return n;
}

int LearnReport::shortStretches() const {
  int n = 0;
  for (const LearnRow& r : _rows) n += r.outcome.shortStretches;
  return n;
}

std::map<std::string, int> LearnReport::refusalsByReason() const {
  std::map<std::string, int> reasons;
  for (const LearnRow& r : _rows)
    if (r.outcome.status == LearnStatus::kRefused) ++reasons[std::string(kindName(r.file.kind)) + ": " + r.outcome.reason];
  return reasons;
}

nlohmann::json LearnReport::json() const {
  nlohmann::json files = nlohmann::json::array();
  for (const LearnRow& r : _rows) {
    nlohmann::json row;
    row["file"] = r.file.path;
    row["kind"] = kindName(r.file.kind);
    row["status"] = statusName(r.outcome.status);
    if (r.outcome.status != LearnStatus::kLearned) row["reason"] = r.outcome.reason;
    // Text rows report their items as bytes; music rows report them as notes beside the track
    // count.
    if (r.file.kind == FileKind::kText) {
      row["bytes"] = r.outcome.items;
    } else {
      row["tracks"] = r.outcome.tracks;
      row["notes"] = r.outcome.items;
      // The meter fields appear only when set, so a file with its own single meter carries
      // neither.
      if (r.outcome.assumedFourFour) row["assumedMeter"] = "4/4";
      if (r.outcome.meterChanges > 0) row["meterChanges"] = r.outcome.meterChanges;
    }
    files.push_back(std::move(row));
  }
  nlohmann::json report;
  report["files"] = std::move(files);
  report["learned"] = count(LearnStatus::kLearned);
  report["partly"] = count(LearnStatus::kPartly);
  report["refused"] = count(LearnStatus::kRefused);
  report["assumedFourFour"] = assumedFourFour();
  report["meterChanges"] = meterChanges();
  report["shortStretchesSkipped"] = shortStretches();
  return report;
}

}  // namespace zet_tool
