/*
 * Parses Standard MIDI file bytes into per-track event lists with absolute ticks, and writes them
 * back. parseSmf checks the MThd header, then walks each chunk and gives every MTrk body to
 * parseTrack. parseTrack turns delta times into ticks, gives every event its own status byte under
 * running status, and stops at end-of-track. serializeSmf turns ticks back into deltas and closes
 * each track itself.
 */
#include "smf_events.h"

namespace zet_tool {

namespace {

class Reader {
 public:
  Reader(const std::string& bytes, size_t begin, size_t end) : _bytes(bytes), _at(begin), _end(end) {}
  bool done() const { return _at >= _end; }
  bool byte(int* value) {
    if (_at >= _end) return false;
    *value = static_cast<unsigned char>(_bytes[_at++]);
    return true;
  }
  // Reads at most four bytes of seven bits each, with the high bit set on all but the last; a
  // fifth continuation byte, or running out of bytes, fails. For example, 0x81 0x40 gives (1 << 7)
  // | 0x40 = 192.
  bool vlq(long long* value) {
    *value = 0;
    for (int i = 0; i < 4; ++i) {
      int b = 0;
      if (!byte(&b)) return false;
      *value = (*value << 7) | (b & 0x7F);
      if ((b & 0x80) == 0) return true;
    }
    return false;
  }
  bool take(long long n, std::vector<unsigned char>* out) {
    if (n < 0 || static_cast<long long>(_end - _at) < n) return false;
    out->insert(out->end(), _bytes.begin() + static_cast<long>(_at), _bytes.begin() + static_cast<long>(_at + n));
    _at += static_cast<size_t>(n);
    return true;
  }

 private:
  const std::string& _bytes;
  size_t _at, _end;
};

long long bigEndian(const std::string& bytes, size_t at, int n) {
  long long v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  return v;
}

// Builds the number from its low seven bits upwards, putting each higher group in front with the
// continuation bit set: 192 becomes 0x81 0x40, and 0 becomes a single 0x00.
void putVlq(std::string& out, long long v) {
  std::string bytes(1, static_cast<char>(v & 0x7F));
  while ((v >>= 7) > 0) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (v & 0x7F)));
  out += bytes;
}

void putBigEndian(std::string& out, long long v, int n) {
  for (int i = n - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void putLength(std::vector<unsigned char>& data, long long n) {
  std::string v;
  putVlq(v, n);
  data.insert(data.end(), v.begin(), v.end());
}

bool parseTrack(const std::string& bytes, size_t begin, size_t end, std::vector<SmfEvent>* track) {
  Reader in(bytes, begin, end);
  long long tick = 0;
  int running = 0;
  while (!in.done()) {
    long long delta = 0;
    int first = 0;
    if (!in.vlq(&delta) || !in.byte(&first)) return false;
    tick += delta;
    SmfEvent e;
    e.tick = tick;
    if (first == 0xFF) {
      int type = 0;
      long long length = 0;
      if (!in.byte(&type) || !in.vlq(&length)) return false;
      e.data = {0xFF, static_cast<unsigned char>(type)};
      // The length is encoded again rather than copied, so it is kept in its shortest form.
      putLength(e.data, length);
      if (!in.take(length, &e.data)) return false;
      // Anything after the end-of-track event in the chunk is not read.
      if (type == 0x2F) return true;  // end of track: written again on serializing
    } else if (first == 0xF0 || first == 0xF7) {
      long long length = 0;
      if (!in.vlq(&length)) return false;
      e.data = {static_cast<unsigned char>(first)};
      putLength(e.data, length);
      if (!in.take(length, &e.data)) return false;
    } else {
      int status = first;
      if (first < 0x80) {
        // A data byte with no earlier status byte to run on fails the parse.
        if (running == 0) return false;
        status = running;
      }
      running = status;
      const int kind = status & 0xF0;
      // Program change and channel pressure carry one data byte; every other status here takes
      // two. Under running status 0x90, a byte 0x3C reads one more byte, its velocity.
      const int dataBytes = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
      e.data = {static_cast<unsigned char>(status)};
      // Under running status, the byte already read is the first data byte, so it follows the
      // restored status.
      if (first < 0x80) e.data.push_back(static_cast<unsigned char>(first));
      while (static_cast<int>(e.data.size()) < 1 + dataBytes) {
        int b = 0;
        if (!in.byte(&b)) return false;
        e.data.push_back(static_cast<unsigned char>(b));
      }
    }
    track->push_back(std::move(e));
  }
  return true;
}

}  // namespace

bool parseSmf(const std::string& bytes, SmfFile* file) {
  if (bytes.size() < 14 || bytes.compare(0, 4, "MThd") != 0) return false;
  const long long headerLength = bigEndian(bytes, 4, 4);
  // The header must hold at least format, track count and division, six bytes in all; a longer
  // header is skipped past.
  if (headerLength < 6 || static_cast<long long>(bytes.size()) < 8 + headerLength) return false;
  file->format = static_cast<int>(bigEndian(bytes, 8, 2));
  const long long count = bigEndian(bytes, 10, 2);
  file->division = static_cast<int>(bigEndian(bytes, 12, 2));
  file->tracks.clear();
  size_t at = 8 + static_cast<size_t>(headerLength);
  for (long long t = 0; t < count; ++t) {
    if (bytes.size() < at + 8) return false;
    const size_t length = static_cast<size_t>(bigEndian(bytes, at + 4, 4));
    if (bytes.size() - (at + 8) < length) return false;
    // Only MTrk chunks become tracks; other chunks are skipped by their length, while still
    // counting against the header's count.
    if (bytes.compare(at, 4, "MTrk") == 0) {
      file->tracks.emplace_back();
      if (!parseTrack(bytes, at + 8, at + 8 + length, &file->tracks.back())) return false;
    }
    at += 8 + length;
  }
  return true;
}

std::string serializeSmf(const SmfFile& file) {
  std::string out = "MThd";
  putBigEndian(out, 6, 4);
  putBigEndian(out, file.format, 2);
  // The count written is the number of tracks held, which can differ from the chunk count that was
  // read.
  putBigEndian(out, static_cast<long long>(file.tracks.size()), 2);
  putBigEndian(out, file.division, 2);
  for (const std::vector<SmfEvent>& track : file.tracks) {
    std::string body;
    long long tick = 0;
    for (const SmfEvent& e : track) {
      putVlq(body, e.tick - tick);
      tick = e.tick;
      body.append(e.data.begin(), e.data.end());
    }
    // Delta 0, meta FF 2F, length 0: each track ends at the tick of its last event.
    body += std::string("\x00\xFF\x2F\x00", 4);
    out += "MTrk";
    putBigEndian(out, static_cast<long long>(body.size()), 4);
    out += body;
  }
  return out;
}

}  // namespace zet_tool
