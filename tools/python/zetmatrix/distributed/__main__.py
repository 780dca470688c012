"""python3 -m zetmatrix.distributed PATH... -o MODEL --scheduler ADDRESS|local:N

Learns the files and folders on a Dask cluster (a running scheduler at ADDRESS, or a local
cluster of N worker processes) and writes the merged model. One progress line per finished shard.
Exit code 0 on success, 2 on a usage error, 3 when the cluster did not start or a shard did not
finish in time (--start-timeout, --shard-timeout), 1 on any other failure. Ended by SIGTERM, it
removes its shard folder and closes its cluster first.
"""

import argparse
import signal
import sys
import threading

from .. import Error, UsageError
from . import cluster as _cluster
from . import learn
from .timeouts import (DEFAULT_SHARD_TIMEOUT, DEFAULT_START_TIMEOUT, ClusterStartTimeout, DistributedTimeout,
                       check_timeout)

EXIT_TIMEOUT = 3


def _seconds_or_no_limit(option, text):
    """A timeout option's value: seconds, or 0 for no limit (None)."""
    try:
        seconds = float(text)
    except ValueError:
        raise UsageError(f"{option} {text}: expected a number of seconds") from None
    return None if seconds == 0 else check_timeout(option, seconds)


def _end_on_sigterm(signum, frame):
    # As an interrupt does: the run unwinds, removing its shard folder and closing its cluster.
    raise SystemExit(128 + signum)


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
                                                 "assembled into one model.")
    parser.add_argument("paths", nargs="+", metavar="PATH", help="training files and folders (searched recursively)")
    parser.add_argument("-o", "--output", required=True, metavar="MODEL", help="the merged model file to write")
    parser.add_argument("--scheduler", default="local:2", metavar="ADDRESS|local:N",
                        help="a Dask scheduler address (tcp://host:8786) or local:N for N local worker processes "
                             "(default local:2)")
    parser.add_argument("--threads-per-worker", type=int, default=1, metavar="T",
                        help="threads of each local worker (local:N only; default 1): a worker learns T shards at once")
    parser.add_argument("--shards", type=int, default=None, help="shards to split the files into (default: twice the workers)")
    parser.add_argument("--level", choices=["medium", "full"], default="medium")
    parser.add_argument("--kind", choices=["auto", "midi", "kern", "text"], default="auto")
    parser.add_argument("--max-length", type=int, default=None, metavar="L", help="the longest phrase learned, in items")
    parser.add_argument("--set", action="append", metavar="NAME=VALUE", help="a global parameter of the model")
    parser.add_argument("--workdir", default=None,
                        help="where the run's shard folder is made; every worker must be able to write it "
                             "(default: shared memory when every worker runs on this machine and it has "
                             "room, else beside MODEL)")
    parser.add_argument("--start-timeout", default=str(DEFAULT_START_TIMEOUT), metavar="SECONDS",
                        help="how long the cluster may take to start, with all its workers for local:N "
                             f"(default {DEFAULT_START_TIMEOUT:g}; 0: no limit)")
    parser.add_argument("--shard-timeout", default=str(DEFAULT_SHARD_TIMEOUT), metavar="SECONDS",
                        help="how long a shard or a merge may run "
                             f"(default {DEFAULT_SHARD_TIMEOUT:g}; 0: no limit)")
    args = parser.parse_args(argv)

    cluster = None
    client = None
    # Only the main thread may set a handler; called from another, main() leaves SIGTERM alone.
    in_main_thread = threading.current_thread() is threading.main_thread()
    previous_sigterm = signal.signal(signal.SIGTERM, _end_on_sigterm) if in_main_thread else None
    try:
        if args.threads_per_worker < 1:
            raise UsageError("--threads-per-worker must be at least 1")
        if args.shards is not None and args.shards < 1:
            raise UsageError("--shards must be at least 1")
        settings = _parse_settings(args.set)
        start_timeout = _seconds_or_no_limit("--start-timeout", args.start_timeout)
        shard_timeout = _seconds_or_no_limit("--shard-timeout", args.shard_timeout)
        if args.scheduler.startswith("local:"):
            try:
                workers = int(args.scheduler[len("local:"):])
            except ValueError:
                raise UsageError(f"--scheduler {args.scheduler}: expected local:N with a number N") from None
            if workers < 1:
                raise UsageError("--scheduler local:N needs N of at least 1")
            cluster, client = _cluster.start_local_cluster(workers, start_timeout, args.threads_per_worker)
        else:
            client = _cluster.connect(args.scheduler, start_timeout)

        def progress(report, finished, total):
            state = f"failed: {report.error}" if report.error else f"{report.learned} files, {report.items} items"
            refused = f", {len(report.refused)} refused" if report.refused else ""
            print(f"shard {finished}/{total} (#{report.index}, {len(report.files)} files): {state}{refused}, "
                  f"{report.seconds:.2f} s", file=sys.stderr, flush=True)
            for file, reason in report.refused:
                print(f"  refused {file}: {reason}", file=sys.stderr, flush=True)

        result = learn(args.paths, args.output, client=client, shards=args.shards, level=args.level, kind=args.kind,
                       max_length=args.max_length, settings=settings, workdir=args.workdir, progress=progress,
                       start_timeout=start_timeout, shard_timeout=shard_timeout)
        learned = sum(s.learned for s in result.shards)
        print(f"learned {learned} files in {len(result.shards)} shards into {result.out}: "
              f"{result.plan_seconds:.2f} s planning, {result.learn_seconds:.2f} s learning, "
              f"{result.assembly_seconds:.2f} s assembly")
        return 0
    except UsageError as error:
        print(f"error: {error}", file=sys.stderr)
        return 2
    except DistributedTimeout as error:
        option = "--start-timeout" if isinstance(error, ClusterStartTimeout) else "--shard-timeout"
        print(f"error: {error} (see {option})", file=sys.stderr)
        return EXIT_TIMEOUT
    except (Error, OSError) as error:
        print(f"error: {error}", file=sys.stderr)
        return 1
    finally:
        _cluster.close(cluster, client)
        if in_main_thread:
            signal.signal(signal.SIGTERM, previous_sigterm)


if __name__ == "__main__":
    sys.exit(main())
