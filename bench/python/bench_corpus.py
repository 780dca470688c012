"""What the Python benchmarks share: the corpus, phrase length and repeat arguments, and the line
that describes the corpus."""
import argparse
import os

import zetmatrix.distributed

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def parser(repeats):
    """An argument parser with --corpus, --max-length and --repeats (default `repeats`)."""
    p = argparse.ArgumentParser()
    p.add_argument("--corpus", default=os.path.join(ROOT, "..", "shared", "corpus"))
    p.add_argument("--max-length", type=int, default=16)
    p.add_argument("--repeats", type=int, default=repeats)
    return p


def corpus_paths(args, what=""):
    """The corpus as a list of one path; prints its size and the run's settings first."""
    paths = [os.path.abspath(args.corpus)]
    files = zetmatrix.distributed.collect_files(paths)
    print(f"corpus: {paths[0]} ({len(files)} files, {sum(os.path.getsize(f) for f in files) / 1e6:.2f} MB), "
          f"max length {args.max_length}, {what}median of {args.repeats}")
    return paths
