"""python3 -m zetmatrix.distributed PATH... -o MODEL --scheduler ADDRESS|local:N

Learns the files and folders on a Dask cluster (a running scheduler at ADDRESS, or a local
cluster of N worker processes) and writes the merged model. One progress line per finished shard.
Exit code 0 on success, 2 on a usage error, 1 on any other failure.
"""

import argparse
import sys

from .. import Error, UsageError
from . import learn


def _parse_settings(items):
    settings = {}
    for item in items or []:
        name, equals, value = item.partition("=")
        if not equals or not name:
            raise UsageError(f"--set {item}: expected NAME=VALUE")
        settings[name] = value
    return settings


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(prog="python3 -m zetmatrix.distributed",
                                     description="Learn a corpus on a Dask cluster: shards learned on the workers, "
                                                 "merged in a tree into one model.")
    parser.add_argument("paths", nargs="+", metavar="PATH", help="training files and folders (searched recursively)")
    parser.add_argument("-o", "--output", required=True, metavar="MODEL", help="the merged model file to write")
    parser.add_argument("--scheduler", default="local:2", metavar="ADDRESS|local:N",
                        help="a Dask scheduler address (tcp://host:8786) or local:N for N local worker processes "
                             "(default local:2)")
    parser.add_argument("--shards", type=int, default=None, help="shards to split the files into (default: twice the workers)")
    parser.add_argument("--level", choices=["medium", "full"], default="medium")
    parser.add_argument("--kind", choices=["auto", "midi", "kern", "text"], default="auto")
    parser.add_argument("--max-length", type=int, default=None, metavar="L", help="the longest phrase learned, in items")
    parser.add_argument("--set", action="append", metavar="NAME=VALUE", help="a global parameter of the model")
    parser.add_argument("--workdir", default=None, help="a folder every worker can write (default: beside MODEL)")
    args = parser.parse_args(argv)

    from dask.distributed import Client, LocalCluster

    cluster = None
    client = None
    try:
        if args.shards is not None and args.shards < 1:
            raise UsageError("--shards must be at least 1")
        settings = _parse_settings(args.set)
        if args.scheduler.startswith("local:"):
            try:
                workers = int(args.scheduler[len("local:"):])
            except ValueError:
                raise UsageError(f"--scheduler {args.scheduler}: expected local:N with a number N") from None
            if workers < 1:
                raise UsageError("--scheduler local:N needs N of at least 1")
            cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True)
            client = Client(cluster)
        else:
            client = Client(args.scheduler, timeout="20s")

        def progress(report, finished, total):
            state = f"failed: {report.error}" if report.error else f"{report.learned} files, {report.items} items"
            refused = f", {len(report.refused)} refused" if report.refused else ""
            print(f"shard {finished}/{total} (#{report.index}, {len(report.files)} files): {state}{refused}, "
                  f"{report.seconds:.2f} s", file=sys.stderr, flush=True)
            for file, reason in report.refused:
                print(f"  refused {file}: {reason}", file=sys.stderr, flush=True)

        result = learn(args.paths, args.output, client=client, shards=args.shards, level=args.level, kind=args.kind,
                       max_length=args.max_length, settings=settings, workdir=args.workdir, progress=progress)
        learned = sum(s.learned for s in result.shards)
        print(f"learned {learned} files in {len(result.shards)} shards into {result.out}: "
              f"{result.learn_seconds:.2f} s learning, {result.merge_seconds:.2f} s merging")
        return 0
    except UsageError as error:
        print(f"error: {error}", file=sys.stderr)
        return 2
    except (Error, OSError) as error:
        print(f"error: {error}", file=sys.stderr)
        return 1
    finally:
        if client is not None:
            client.close()
        if cluster is not None:
            cluster.close()


if __name__ == "__main__":
    sys.exit(main())
