"""Two models learning on two Python threads against the same two learning one after the other.
Each model learns the whole corpus and is saved; wall seconds, median of --repeats runs of each,
and their ratio (two free cores give at best 0.5), and how often both threads were runnable at
once while they learned (on a busy machine the threads may wait for a core, not for each other). That both ways learn the same models is what
tests/python/test_model.py and tests/threads check.

    PYTHONPATH=build/python python3 bench/python/threads_bench.py [--corpus ../shared/corpus]
        [--max-length 16] [--repeats 5]
"""
import os
import resource
import statistics
import sys
import tempfile
import threading
import time

import bench_corpus
import zetmatrix


def cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return usage.ru_utime + usage.ru_stime


def learn_and_save(paths, max_length, out):
    with zetmatrix.Model(max_length=max_length) as model:
        model.learn(paths)
        model.save(out)


def one_after_the_other(paths, max_length, outs):
    started = time.perf_counter()
    for out in outs:
        learn_and_save(paths, max_length, out)
    return time.perf_counter() - started


def thread_state(tid):
    """The scheduler state of one of this process's threads: R running or waiting for a core, S
    asleep (on a lock, for instance), D in the disk; "" once it has ended."""
    try:
        with open(f"/proc/self/task/{tid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return ""


def side_by_side(paths, max_length, outs, samples):
    """Wall seconds of learning the two models on two threads. Meanwhile the threads' states are
    sampled every 10 ms into samples: both runnable at once shows that nothing in the process makes
    one wait for the other (a lock between them would put one to sleep)."""
    errors = []
    tids = []

    def run(out):
        tids.append(threading.get_native_id())
        try:
            learn_and_save(paths, max_length, out)
        except BaseException as error:  # reported by the main thread
            errors.append(error)

    threads = [threading.Thread(target=run, args=(out,)) for out in outs]
    started = time.perf_counter()
    for t in threads:
        t.start()
    while any(t.is_alive() for t in threads):
        if len(tids) == len(threads):
            states = [thread_state(tid) for tid in tids]
            if all(states):
                samples.append("".join(sorted(states)))
        time.sleep(0.01)
    for t in threads:
        t.join()
    elapsed = time.perf_counter() - started
    if errors:
        raise errors[0]
    return elapsed


def main():
    args = bench_corpus.parser(repeats=5).parse_args()
    paths = bench_corpus.corpus_paths(args, f"two models, {os.cpu_count()} cores, ")

    with tempfile.TemporaryDirectory() as work:
        alone = [os.path.join(work, f"alone-{i}.zmx") for i in range(2)]
        together = [os.path.join(work, f"together-{i}.zmx") for i in range(2)]
        sequential, threaded, samples = [], [], []
        cpu = {"one after the other": 0.0, "two threads": 0.0}
        for _ in range(args.repeats):
            # Alternating, so that a burst of load on the machine hits both ways alike.
            before = cpu_seconds()
            sequential.append(one_after_the_other(paths, args.max_length, alone))
            middle = cpu_seconds()
            threaded.append(side_by_side(paths, args.max_length, together, samples))
            cpu["one after the other"] += middle - before
            cpu["two threads"] += cpu_seconds() - middle
        s, t = statistics.median(sequential), statistics.median(threaded)
        print("one after the other: " + " ".join(f"{x:.3f}" for x in sequential) + f"  median {s:.3f} s wall")
        print("two threads:         " + " ".join(f"{x:.3f}" for x in threaded) + f"  median {t:.3f} s wall")
        print(f"two threads / one after the other {t / s:.3f}")
        # The cores the process had on average: CPU seconds over wall seconds.
        for (way, seconds), walls in zip(cpu.items(), (sequential, threaded)):
            print(f"{way}: {seconds / args.repeats:.3f} s CPU per run, {seconds / sum(walls):.2f} cores on average")
        both = sum(1 for x in samples if x == "RR")
        print(f"both threads runnable in {both} of {len(samples)} samples ({100 * both / max(1, len(samples)):.0f}%), "
              f"one asleep in {sum(1 for x in samples if 'S' in x)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
