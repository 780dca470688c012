"""Learning a corpus too big for one machine on a Dask cluster.

The sorted file list is split into shards; each shard is learned into its own model file on a
worker, and the shard models are merged in a tree (pairs, then pairs of pairs) into one model.
Merging adds counters, so the result has the counters of learning every file in one process.

The shard and merge files are written in a shard folder of the run, made in `workdir`, which every
worker must be able to read and write: a local folder for a local cluster, a shared file system (NFS
and the like) on a real one. The run removes its shard folder when it ends, succeeded or failed; a
run killed outright leaves it, and the next run in the same place removes it (see leftovers).

The start-up of the cluster and each shard and merge have a time limit (see timeouts): a run ends
with ClusterStartTimeout or ShardTimeout instead of waiting without end.
"""

from __future__ import annotations

import os
import time
from dataclasses import dataclass, field
from typing import Callable, Iterable, Optional, Sequence

from .. import _zetmatrix
from . import cluster as _cluster
from .leftovers import copy_whole, make_shard_folder, remove_folder
from .timeouts import (DEFAULT_SHARD_TIMEOUT, DEFAULT_START_TIMEOUT, ClusterStartTimeout, DistributedTimeout,
                       ShardTimeout, check_timeout, finished_in_time)

__all__ = ["learn", "split_into_shards", "ShardReport", "LearnReport", "DistributedTimeout", "ClusterStartTimeout",
           "ShardTimeout", "DEFAULT_START_TIMEOUT", "DEFAULT_SHARD_TIMEOUT"]

# Fault injection for tests: when this environment variable names a file that does not exist yet,
# the first shard task creates it and ends its worker process abruptly, as a crashed machine would.
_KILL_ONCE_ENV = "ZETMATRIX_TEST_KILL_WORKER_ONCE"


@dataclass
class ShardReport:
    """What one shard did: its files, what it learned and which files it refused and why."""

    index: int
    files: list
    model: Optional[str] = None
    learned: int = 0
    items: int = 0
    refused: list = field(default_factory=list)  # (file, reason)
    error: Optional[str] = None  # the shard failed as a whole (nothing learned, or a crash)
    seconds: float = 0.0


@dataclass
class LearnReport:
    """The result of learn(): the merged model's path and every shard's report."""

    out: str
    shards: list
    learn_seconds: float = 0.0
    merge_seconds: float = 0.0

    @property
    def refused(self) -> list:
        return [r for s in self.shards for r in s.refused]

    @property
    def failed_shards(self) -> list:
        return [s for s in self.shards if s.error is not None]


def collect_files(paths: Iterable[str], kind: str = "auto") -> list:
    """Every training file below the paths (files and folders), sorted, as learn() takes them."""
    return _zetmatrix._collect_files([os.fspath(p) for p in paths], kind)


def split_into_shards(files: Sequence[str], shards: int) -> list:
    """Splits the files into at most `shards` runs of consecutive files, as even as can be."""
    if shards < 1:
        raise _zetmatrix.UsageError("shards must be at least 1")
    shards = min(shards, len(files))
    size, extra = divmod(len(files), shards) if shards else (0, 0)
    out, start = [], 0
    for i in range(shards):
        end = start + size + (1 if i < extra else 0)
        out.append(list(files[start:end]))
        start = end
    return out


def _maybe_die_once() -> None:
    marker = os.environ.get(_KILL_ONCE_ENV)
    if not marker:
        return
    try:
        fd = os.open(marker, os.O_CREAT | os.O_EXCL | os.O_WRONLY)
    except FileExistsError:
        return
    os.close(fd)
    os._exit(1)


def _learn_shard(index: int, files: list, model_path: str, level: str, kind: str, max_length, settings) -> ShardReport:
    """Runs on a worker: learns one shard's files into a new model file."""
    _maybe_die_once()
    started = time.perf_counter()
    report = ShardReport(index=index, files=list(files))
    try:
        with _zetmatrix.Model(level=level, kind=kind, max_length=max_length, settings=settings) as model:
            summary = model.learn(files)
            report.learned = summary["learned"]
            report.items = summary["items"]
            report.refused = [tuple(r) for r in summary["refused"]]
            if report.learned == 0:
                report.error = "nothing learned, every file was refused"
            else:
                model.save(model_path)
                report.model = model_path
    except _zetmatrix.Error as error:
        report.error = str(error)
    report.seconds = time.perf_counter() - started
    return report


def _merge_pair(first: Optional[str], second: Optional[str], out_path: str) -> Optional[str]:
    """Runs on a worker: merges two model files (either may be missing) into out_path."""
    present = [p for p in (first, second) if p is not None]
    if not present:
        return None
    if len(present) == 1:
        return present[0]
    with _zetmatrix.Model.load(present[0]) as merged, _zetmatrix.Model.load(present[1]) as other:
        merged.merge(other)
        merged.save(out_path)
    return out_path


def learn(
    paths: Iterable[str],
    out: str,
    client=None,
    shards: Optional[int] = None,
    level: str = "medium",
    kind: str = "auto",
    max_length: Optional[int] = None,
    settings: Optional[dict] = None,
    workdir: Optional[str] = None,
    progress: Optional[Callable[[ShardReport, int, int], None]] = None,
    start_timeout: Optional[float] = DEFAULT_START_TIMEOUT,
    shard_timeout: Optional[float] = DEFAULT_SHARD_TIMEOUT,
    threads_per_worker: int = 1,
) -> LearnReport:
    """Learns the files below `paths` on a Dask cluster and writes the merged model to `out`.

    client      a dask.distributed.Client; None starts a LocalCluster on this machine (as many
                worker processes as it has cores, divided by threads_per_worker) for the duration
                of the call.
    shards      how many shards the sorted file list is split into; None: twice the workers.
    level, kind, max_length, settings   as for zetmatrix.Model.
    workdir     where the run's shard folder (shard and merge models, shared by every worker) is
                made; None: beside `out`. The shard folder is removed afterwards, workdir stays.
    progress    called as progress(report, finished, total) when a shard finishes.
    start_timeout   seconds the local cluster may take to start with all its workers, or a given
                client's cluster to have a worker; None: no limit. Else ClusterStartTimeout.
    shard_timeout   seconds a shard (or a merge) may run: the run stops with ShardTimeout when
                nothing has finished for this long; None: no limit.
    threads_per_worker  threads of each worker of the local cluster started without a client (a
                given client's workers may have any number): a worker learns that many shards at
                once, each into a model of its own.

    A worker that dies is retried by Dask on another worker. A shard that fails for bad input
    reports which files and why in its ShardReport and does not stop the others. Raises
    zetmatrix.Error when no shard learned anything; ClusterStartTimeout and ShardTimeout (both
    DistributedTimeout, a zetmatrix.Error and a TimeoutError) when a time limit is over.
    """
    if not isinstance(threads_per_worker, int) or threads_per_worker < 1:
        raise _zetmatrix.UsageError(f"threads_per_worker must be a whole number of at least 1, not {threads_per_worker!r}")
    start_timeout = check_timeout("start_timeout", start_timeout)
    shard_timeout = check_timeout("shard_timeout", shard_timeout)
    files = collect_files(paths if not isinstance(paths, (str, os.PathLike)) else [paths], kind)
    out = os.path.abspath(os.fspath(out))
    if not os.path.isdir(os.path.dirname(out)):
        raise _zetmatrix.FileError(f"{out}: cannot write the model: folder {os.path.dirname(out)} does not exist")
    parent = os.path.dirname(out) if workdir is None else os.path.abspath(os.fspath(workdir))
    os.makedirs(parent, exist_ok=True)

    own_cluster = None
    if client is None:
        own_cluster, client = _cluster.start_local_cluster(_cluster.local_worker_count(threads_per_worker), start_timeout,
                                                           threads_per_worker)
    work = None
    try:
        _cluster.wait_for_a_worker(client, start_timeout)
        work = make_shard_folder(parent)
        return _learn_on(client, files, out, work, shards, level, kind, max_length, settings, progress, shard_timeout)
    finally:
        # The cluster goes first: its workers then write no more into the shard folder.
        if own_cluster is not None:
            _cluster.close(own_cluster, client)
        if work is not None:
            remove_folder(work)


def _learn_on(client, files, out, work, shards, level, kind, max_length, settings, progress, shard_timeout):
    """learn() once the cluster runs and the shard folder is made."""
    if shards is None:
        shards = max(1, 2 * len(client.scheduler_info().get("workers", {})))
    groups = split_into_shards(files, shards)
    started = time.perf_counter()
    tasks = {
        client.submit(_learn_shard, i, group, os.path.join(work, f"shard-{i:05d}.zmx"), level, kind, max_length,
                      settings, key=f"zetmatrix-shard-{i}-{os.getpid()}-{time.time_ns()}", pure=False): f"shard {i}"
        for i, group in enumerate(groups)
    }
    reports = [None] * len(groups)
    for finished, future in enumerate(finished_in_time(client, tasks, shard_timeout, "the shard timeout"), start=1):
        report = future.result()
        reports[report.index] = report
        if progress is not None:
            progress(report, finished, len(groups))
    learn_seconds = time.perf_counter() - started

    started = time.perf_counter()
    level_models = [r.model for r in reports]
    if not any(level_models):
        raise _zetmatrix.Error("nothing learned: every shard failed; "
                               + "; ".join(f"shard {r.index}: {r.error}" for r in reports))
    round_number = 0
    # Pairs, then pairs of pairs: each round halves the models, and the merges of one round run side
    # by side on the workers.
    while len(level_models) > 1:
        merges = {}
        for i in range(0, len(level_models), 2):
            second = level_models[i + 1] if i + 1 < len(level_models) else None
            target = os.path.join(work, f"merge-{round_number:02d}-{i // 2:05d}.zmx")
            future = client.submit(_merge_pair, level_models[i], second, target,
                                   key=f"zetmatrix-merge-{round_number}-{i}-{time.time_ns()}", pure=False)
            merges[future] = f"merge {round_number}.{i // 2}"
        for _ in finished_in_time(client, merges, shard_timeout, "the shard timeout"):
            pass
        level_models = client.gather(list(merges))
        round_number += 1
    copy_whole(level_models[0], out)
    merge_seconds = time.perf_counter() - started
    return LearnReport(out=out, shards=reports, learn_seconds=learn_seconds, merge_seconds=merge_seconds)
