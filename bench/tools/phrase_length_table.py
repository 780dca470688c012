"""How the maximal phrase length L changes a model learned from a folder of MIDI files: its size,
the learning time and memory, and how often the generated music copies the training set verbatim.

For each L: `zetmatrix learn FOLDER --max-length L` (wall seconds, and the peak resident set of the
learning process), `zetmatrix info --json` (elements summed over the submatrices, memory), then
`zetmatrix generate` for seeds 1..K on each of the largest MIDI submatrices. A generated piece is
cut into windows of 16 consecutive pitches (note-ons in time order, per track and channel; notes
struck together in pitch order; the percussion channel left out); the table gives the share of
those windows that occur verbatim among the 16-pitch windows of the folder's MIDI files, cut the
same way, and the share whose 15 steps between neighbouring pitches occur there (a transposed
copy). Every MIDI file of the folder is a reference, whether or not the model accepted it.

    python3 bench/tools/phrase_length_table.py --tool build/tools/zetmatrix/zetmatrix \
        --folder ../realdata/piano [--lengths 8,12,16,24,32,64] [--pieces 5] [--submatrices 2]

Standard library only; the MIDI reading below is just enough for note-ons.
"""
import argparse
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time

WINDOW = 16
PERCUSSION_CHANNEL = 9


def read_varlen(data, pos):
    value = 0
    while True:
        byte = data[pos]
        pos += 1
        value = (value << 7) | (byte & 0x7F)
        if byte < 0x80:
            return value, pos


def track_note_ons(data):
    """(tick, channel, pitch) of every note-on with a velocity above 0 in one track chunk."""
    notes, pos, tick, status = [], 0, 0, 0
    try:
        while pos < len(data):
            delta, pos = read_varlen(data, pos)
            tick += delta
            if data[pos] & 0x80:
                status = data[pos]
                pos += 1
            if status == 0xFF:  # meta event: type, length, data
                length, pos = read_varlen(data, pos + 1)
                pos += length
                status = 0  # meta and sysex events cancel running status
            elif status in (0xF0, 0xF7):  # sysex: length, data
                length, pos = read_varlen(data, pos)
                pos += length
                status = 0
            elif status >= 0x80:
                kind = status & 0xF0
                size = 1 if kind in (0xC0, 0xD0) else 2
                if kind == 0x90 and data[pos + 1] > 0:
                    notes.append((tick, status & 0x0F, data[pos]))
                pos += size
            else:
                break  # a data byte without a status: the rest of the track cannot be read
    except IndexError:
        pass  # a truncated track keeps the notes read so far
    return notes


def pitch_sequences(path):
    """The pitch sequence of each (track, channel) of a MIDI file; [] for a file that is not MIDI."""
    data = pathlib.Path(path).read_bytes()
    if data[:4] != b"MThd":
        return []
    sequences = []
    pos = 8 + int.from_bytes(data[4:8], "big")
    while pos + 8 <= len(data):
        size = int.from_bytes(data[pos + 4:pos + 8], "big")
        if data[pos:pos + 4] == b"MTrk":
            by_channel = {}
            for tick, channel, pitch in track_note_ons(data[pos + 8:pos + 8 + size]):
                if channel != PERCUSSION_CHANNEL:
                    by_channel.setdefault(channel, []).append((tick, pitch))
            sequences += [[pitch for _, pitch in sorted(notes)] for notes in by_channel.values()]
        pos += 8 + size
    return sequences


def windows(sequence):
    return [bytes(sequence[i:i + WINDOW]) for i in range(len(sequence) - WINDOW + 1)]


def interval_windows(sequence):
    """The same windows as their 15 steps between neighbours: a transposed copy matches too."""
    steps = [b - a + 128 for a, b in zip(sequence, sequence[1:])]
    return [bytes(steps[i:i + WINDOW - 1]) for i in range(len(steps) - WINDOW + 2)]


def midi_files(folder):
    return sorted(p for p in pathlib.Path(folder).rglob("*") if p.is_file() and p.suffix.lower() in (".mid", ".midi"))


def run_measured(command, log):
    """Runs a command with its output in `log`; returns (wall seconds, peak resident set in MiB)."""
    started = time.perf_counter()
    process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - started
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise RuntimeError(f"{' '.join(map(str, command))} exited with {process.returncode}")
    return seconds, usage.ru_maxrss / 1024  # ru_maxrss is in kilobytes on Linux


def measure(tool, folder, length, pieces, submatrices, reference, reference_steps, workdir):
    model = os.path.join(workdir, f"x_{length}.zmx")
    log_path = os.path.join(workdir, f"learn_{length}.log")
    with open(log_path, "w") as log:
        seconds, peak_mib = run_measured(
            [tool, "learn", folder, "-o", model, "--kind", "midi", "--max-length", str(length), "--quiet"], log)
    print(f"L={length}: " + pathlib.Path(log_path).read_text().strip().replace("\n", " | "), file=sys.stderr)

    info = json.loads(subprocess.run([tool, "info", model, "--json"], check=True, capture_output=True,
                                     text=True).stdout)
    elements = sum(s["elements"] for s in info["submatrices"])
    largest = sorted((s for s in info["submatrices"] if s["kind"] == "midi"), key=lambda s: -s["elements"])

    found = found_steps = total = generated = attempted = 0
    for sub in largest[:submatrices]:
        for seed in range(1, pieces + 1):
            attempted += 1
            piece = os.path.join(workdir, f"piece_{length}_{sub['id']}_{seed}.mid")
            result = subprocess.run([tool, "generate", model, "-n", "200", "-o", piece, "--seed", str(seed),
                                     "--submatrix", str(sub["id"])], capture_output=True, text=True)
            if result.returncode != 0:
                print(f"L={length} submatrix {sub['id']} seed {seed}: generate failed: {result.stderr.strip()}",
                      file=sys.stderr)
                continue
            generated += 1
            for sequence in pitch_sequences(piece):
                piece_windows = windows(sequence)
                total += len(piece_windows)
                found += sum(w in reference for w in piece_windows)
                found_steps += sum(w in reference_steps for w in interval_windows(sequence))
            os.remove(piece)
    os.remove(model)

    verbatim = f"{100.0 * found / total:.1f} ({found}/{total})" if total else "-"
    transposed = f"{100.0 * found_steps / total:.1f}" if total else "-"
    meters = ", ".join(f"{s['id']}:{s['meter']}" for s in largest[:submatrices]) or "-"
    return (f"| {length} | {elements} | {info['memoryBytes'] / 2**20:.1f} | {seconds:.2f} | {peak_mib:.1f} | "
            f"{meters} | {generated}/{attempted} | {verbatim} | {transposed} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", default="build/tools/zetmatrix/zetmatrix")
    parser.add_argument("--folder", required=True, help="a folder of MIDI files (searched recursively)")
    parser.add_argument("--lengths", default="8,12,16,24,32,64")
    parser.add_argument("--pieces", type=int, default=5, help="seeds 1..K on each submatrix")
    parser.add_argument("--submatrices", type=int, default=2, help="how many of the largest MIDI submatrices")
    args = parser.parse_args()
    lengths = [int(x) for x in args.lengths.split(",")]

    files = midi_files(args.folder)
    reference, reference_steps = set(), set()
    for path in files:
        for sequence in pitch_sequences(path):
            reference.update(windows(sequence))
            reference_steps.update(interval_windows(sequence))
    print(f"{len(files)} MIDI files in {args.folder}, {len(reference)} distinct {WINDOW}-pitch windows",
          file=sys.stderr)

    print(f"| L | elements | memory MiB | learn s | peak RSS MiB | submatrices (id:meter) | pieces | "
          f"verbatim {WINDOW}-note windows % | same, transposed % |")
    print("|---|---|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory(prefix="phrase_length_") as workdir:
        for length in lengths:
            print(measure(args.tool, args.folder, length, args.pieces, args.submatrices, reference,
                          reference_steps, workdir),
                  flush=True)


if __name__ == "__main__":
    main()
