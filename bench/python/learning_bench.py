"""Learning a corpus through the Python package, against the same learning through the library (the
command-line tool, a C++ host of the same host layer), and on a local Dask cluster against one
process. Medians of CPU seconds (Python, tool) and wall seconds (cluster); ratios printed.

    PYTHONPATH=build/python python3 bench/python/learning_bench.py [--corpus ../shared/corpus]
        [--max-length 16] [--repeats 3] [--tool build/tools/zetmatrix/zetmatrix] [--workers 2]
"""
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

import bench_corpus
import zetmatrix
import zetmatrix.distributed


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def learn_in_python(paths, max_length, out):
    # What the tool does, and no more: learn the files, save the model.
    started = time.process_time()
    with zetmatrix.Model(max_length=max_length) as model:
        model.learn(paths)
        model.save(out)
    return time.process_time() - started


def learn_with_tool(tool, paths, max_length, out):
    if os.path.exists(out):
        os.remove(out)
    before = children_cpu()
    subprocess.run([tool, "learn", *paths, "-o", out, "--max-length", str(max_length), "--quiet"], check=True,
                   stdout=subprocess.DEVNULL)
    return children_cpu() - before


def main():
    parser = bench_corpus.parser(repeats=3)
    parser.add_argument("--tool", default=os.path.join(bench_corpus.ROOT, "build", "tools", "zetmatrix", "zetmatrix"))
    parser.add_argument("--workers", type=int, default=2)
    parser.add_argument("--shards", type=int, default=0, help="learning tasks of the cluster (default: twice the workers)")
    args = parser.parse_args()
    paths = bench_corpus.corpus_paths(args)

    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "tool.zmx")
        tool = statistics.median(learn_with_tool(args.tool, paths, args.max_length, out) for _ in range(args.repeats))
        python = statistics.median(learn_in_python(paths, args.max_length, os.path.join(work, "python.zmx"))
                                   for _ in range(args.repeats))
        print(f"library (tool) {tool:8.3f} s CPU   python {python:8.3f} s CPU   python / library {python / tool:.3f}")

        from dask.distributed import Client, LocalCluster

        def remove_earlier(path):
            # Untimed: a model written over makes its write pay for dropping the earlier file's
            # pages (about 0.3 s for this model here), which is not learning.
            for name in (path, path + ".music.json", path + ".text.json"):
                if os.path.exists(name):
                    os.remove(name)

        def one_process():
            remove_earlier(os.path.join(work, "one.zmx"))
            started = time.perf_counter()
            with zetmatrix.Model(max_length=args.max_length) as model:
                model.learn(paths)
                model.save(os.path.join(work, "one.zmx"))
            return time.perf_counter() - started

        # One process and the cluster take turns, so that both meet the machine in the same state
        # (its page cache and the memory the system has handed out before change from run to run).
        with LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
                Client(cluster) as client:
            singles, runs = [], []
            for _ in range(args.repeats):
                singles.append(one_process())
                remove_earlier(os.path.join(work, "cluster.zmx"))
                started = time.perf_counter()
                # The shard folder goes where learn() puts it: in memory, the workers being local.
                report = zetmatrix.distributed.learn(paths, os.path.join(work, "cluster.zmx"), client=client,
                                                     shards=args.shards or 2 * args.workers,
                                                     max_length=args.max_length)
                runs.append((time.perf_counter() - started, report.plan_seconds, report.learn_seconds,
                             report.assembly_seconds, max(s.seconds for s in report.shards)))
        single = statistics.median(singles)
        ratio = statistics.median(r[0] / s for r, s in zip(runs, singles))
        total, planning, learning, assembly, longest = (statistics.median(r[i] for r in runs) for i in range(5))
        print(f"one process {single:8.3f} s wall   cluster of {args.workers} workers {total:8.3f} s wall "
              f"(planning {planning:.3f} s, learning {learning:.3f} s, assembly {assembly:.3f} s; longest task "
              f"{longest:.3f} s)   cluster / one process {total / single:.2f} (median of the turns' ratios {ratio:.2f})")
        # Planning and learning divide among the workers; the assembly is one worker's (it reads every
        # task model once and writes the model), so it grows with the corpus and not with the workers.
        for workers in (8, 32):
            share = args.workers / workers
            estimate = 100 * (planning + learning) * share + 100 * assembly
            print(f"estimate for a corpus 100 times larger on {workers} workers: {estimate:8.1f} s "
                  f"(planning and learning {100 * (planning + learning) * share:.1f} s, assembly {100 * assembly:.1f} s; "
                  f"one process about {100 * single:.0f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
