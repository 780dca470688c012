"""Learning a corpus too big for one machine on a Dask cluster.

A run has three stages:
- planning: the workers read every file once (in chunks of the sorted file list) and say where one
  process would learn it (its submatrix keys), how much it holds and where a text may be cut
  (see planning);
- learning: the files, ordered by submatrix, are cut into tasks of similar work (large texts into
  pieces at paragraph ends); each task is learned into its own model file on a worker;
- assembly: one worker loads the task models in order and merges them into one model, once: a
  submatrix learned by one task is carried over whole, one learned by several has its counters
  added once. Merging adds counters, so the result has the counters of learning every file in one
  process.

The task and assembly files are written in a shard folder of the run, made in `workdir`, which every
worker must be able to read and write: a local folder for a local cluster, a shared file system (NFS
and the like) on a real one. The run removes its shard folder when it ends, succeeded or failed; a
run killed outright leaves it, and the next run in the same place removes it (see leftovers).

The start-up of the cluster and each task have a time limit (see timeouts): a run ends with
ClusterStartTimeout or ShardTimeout instead of waiting without end.
"""

from __future__ import annotations

import os
import time
from dataclasses import dataclass, field
from typing import Callable, Iterable, Optional, Sequence

from .. import _zetmatrix
from . import cluster as _cluster
from .planning import Unit, cut_into_tasks
from .leftovers import make_shard_folder, move_whole, remove_folder
from .timeouts import (DEFAULT_SHARD_TIMEOUT, DEFAULT_START_TIMEOUT, ClusterStartTimeout, DistributedTimeout,
                       ShardTimeout, check_timeout, finished_in_time)

__all__ = ["learn", "split_into_shards", "ShardReport", "LearnReport", "DistributedTimeout", "ClusterStartTimeout",
           "ShardTimeout", "DEFAULT_START_TIMEOUT", "DEFAULT_SHARD_TIMEOUT"]

# Fault injection for tests: when this environment variable names a file that does not exist yet,
# the first shard task creates it and ends its worker process abruptly, as a crashed machine would.
_KILL_ONCE_ENV = "ZETMATRIX_TEST_KILL_WORKER_ONCE"
# The files the host keeps beside a model.
_SIDECARS = (".music.json", ".text.json")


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
    identities: list = field(default_factory=list)  # what its model's submatrices are for (see _identity)


@dataclass
class LearnReport:
    """The result of learn(): the model's path, every task's report and the time of each stage."""

    out: str
    shards: list
    plan_seconds: float = 0.0
    learn_seconds: float = 0.0
    assembly_seconds: float = 0.0

    @property
    def merge_seconds(self) -> float:
        """The assembly's time (the stage that merges the task models)."""
        return self.assembly_seconds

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


def _plan_files(files: list, level: str, kind: str, max_length, settings) -> list:
    """Runs on a worker: the plans of a chunk of files, as a model of these settings learns them."""
    with _zetmatrix.Model(level=level, kind=kind, max_length=max_length, settings=settings) as model:
        return model._plan(files)


def _learn_units(model, units: Sequence[Unit], report: "ShardReport") -> None:
    """Learns the units in order: runs of whole files in one learn() call each (how the music of a
    submatrix was played is tallied per call, over all its files), text pieces one by one."""
    files = []

    def learn_files():
        if files:
            summary = model.learn(list(files))
            report.learned += summary["learned"]
            report.items += summary["items"]
            report.refused.extend(tuple(r) for r in summary["refused"])
            files.clear()

    for unit in units:
        if not unit.is_piece:
            files.append(unit.path)
            continue
        learn_files()
        try:
            report.items += model._learn_text_piece(unit.path, unit.begin, unit.end, unit.language)
            report.learned += unit.counts_the_file
        except _zetmatrix.Error as error:
            reason = str(error).removeprefix(unit.path + ": ")
            if not any(f == unit.path for f, _ in report.refused):
                report.refused.append((unit.path, reason))
    learn_files()


def _learn_shard(index: int, units: list, model_path: str, level: str, kind: str, max_length,
                 settings) -> ShardReport:
    """Runs on a worker: learns one task's files and text pieces into a new model file."""
    _maybe_die_once()
    started = time.perf_counter()
    files = list(dict.fromkeys(u.path for u in units))
    report = ShardReport(index=index, files=files)
    try:
        with _zetmatrix.Model(level=level, kind=kind, max_length=max_length, settings=settings) as model:
            _learn_units(model, units, report)
            if report.items == 0 and report.learned == 0:
                report.error = "nothing learned, every file was refused"
            else:
                report.identities = [_identity(row) for row in model.info()["submatrices"]]
                model.save(model_path)
                report.model = model_path
    except _zetmatrix.Error as error:
        report.error = str(error)
    report.seconds = time.perf_counter() - started
    return report


def _identity(row: dict) -> tuple:
    """What a submatrix is for: two submatrices of one identity hold counters that add up."""
    return tuple(row[k] for k in ("matrixType", "meter", "texture", "musicStyle", "soundFamily", "language",
                                  "preprocessing"))


def _merge_models(models: list, out_path: str) -> str:
    """Runs on a worker: models that share submatrices merged into one (counters added), loading
    each once and saving the result once."""
    if len(models) == 1:
        return models[0]
    with _zetmatrix.Model.load(models[0]) as merged:
        for path in models[1:]:
            with _zetmatrix.Model.load(path) as other:
                merged.merge(other)
        merged.save(out_path)
    return out_path


def _join_models(models: list, out_path: str) -> str:
    """Runs on a worker: models whose submatrices are all distinct joined into one file by copying
    (see model_assembly in the host layer); a single model is taken as it is."""
    if len(models) == 1:
        return models[0]
    _zetmatrix._assemble(models, out_path)
    return out_path


def merge_groups(reports: Sequence["ShardReport"], level: str) -> list:
    """The task models in groups that share no submatrix with one another: tasks that learned
    submatrices of one identity (pieces of one text, say) are grouped, in the order of their first
    task, so that each group's models merge into one and the groups are then joined by copying.
    Models of the full level (symbols link submatrices) form one group."""
    learned = [r for r in reports if r.model is not None]
    if level != "medium":
        return [[r.model for r in learned]] if learned else []
    group_of_identity, groups = {}, []
    for report in learned:
        joined = {group_of_identity[i] for i in report.identities if i in group_of_identity}
        if not joined:
            target = len(groups)
            groups.append([])
        else:
            target = min(joined)
            for other in sorted(joined - {target}):  # a task that bridges groups unites them
                groups[target].extend(groups[other])
                groups[other] = []
                for identity, g in group_of_identity.items():
                    if g == other:
                        group_of_identity[identity] = target
        groups[target].append(report)
        for identity in report.identities:
            group_of_identity[identity] = target
    return [[r.model for r in sorted(g, key=lambda r: r.index)] for g in groups if g]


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
    cut_texts: bool = False,
    threads_per_worker: int = 1,
) -> LearnReport:
    """Learns the files below `paths` on a Dask cluster and writes the merged model to `out`.

    client      a dask.distributed.Client; None starts a LocalCluster on this machine (as many
                worker processes as it has cores, divided by threads_per_worker) for the duration
                of the call.
    shards      how many learning tasks (shards) the corpus is cut into, of similar work each (see
                planning); None: twice the workers.
    level, kind, max_length, settings   as for zetmatrix.Model.
    workdir     where the run's shard folder (shard and merge models, shared by every worker) is
                made; None: beside `out`. The shard folder is removed afterwards, workdir stays.
    progress    called as progress(report, finished, total) when a shard finishes.
    start_timeout   seconds the local cluster may take to start with all its workers, or a given
                client's cluster to have a worker; None: no limit. Else ClusterStartTimeout.
    shard_timeout   seconds a planning chunk, a shard or the assembly may run: the run stops with ShardTimeout when
                nothing has finished for this long; None: no limit.
    cut_texts   whether a text larger than a task's share is cut into pieces learned by several tasks
                (their counters then merge in the assembly). Off by default: a merge adds an
                element's counters more slowly than learning makes it (the README has the figures),
                so a cut text finishes later than a whole one; with every text whole the assembly
                only copies.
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
        return _learn_on(client, files, out, work, shards, level, kind, max_length, settings, progress, shard_timeout,
                         cut_texts)
    finally:
        # The cluster goes first: its workers then write no more into the shard folder.
        if own_cluster is not None:
            _cluster.close(own_cluster, client)
        if work is not None:
            remove_folder(work)


def _submitted(client, function, *args, name: str):
    return client.submit(function, *args, key=f"zetmatrix-{name}-{os.getpid()}-{time.time_ns()}", pure=False)


def _plan_on(client, files, level, kind, max_length, settings, shard_timeout) -> list:
    """The planning pass: the sorted file list in a chunk per worker, planned side by side."""
    workers = max(1, len(client.scheduler_info().get("workers", {})))
    chunks = split_into_shards(files, workers)
    tasks = {_submitted(client, _plan_files, chunk, level, kind, max_length, settings, name=f"plan-{i}"): f"plan {i}"
             for i, chunk in enumerate(chunks)}
    for _ in finished_in_time(client, tasks, shard_timeout, "the shard timeout"):
        pass
    return [plan for chunk in client.gather(list(tasks)) for plan in chunk]


def _learn_on(client, files, out, work, shards, level, kind, max_length, settings, progress, shard_timeout,
              cut_texts):
    """learn() once the cluster runs and the shard folder is made."""
    if shards is None:
        shards = max(1, 2 * len(client.scheduler_info().get("workers", {})))
    started = time.perf_counter()
    plans = _plan_on(client, files, level, kind, max_length, settings, shard_timeout)
    groups = cut_into_tasks(plans, shards, cut_texts)
    plan_seconds = time.perf_counter() - started

    started = time.perf_counter()
    tasks = {
        _submitted(client, _learn_shard, i, group, os.path.join(work, f"shard-{i:05d}.zmx"), level, kind, max_length,
                   settings, name=f"shard-{i}"): f"shard {i}"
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
    if not any(r.model for r in reports):
        raise _zetmatrix.Error("nothing learned: every shard failed; "
                               + "; ".join(f"shard {r.index}: {r.error}" for r in reports))
    # Groups that share submatrices merge side by side on the workers; the groups are then joined.
    merges = {_submitted(client, _merge_models, group, os.path.join(work, f"group-{j:05d}.zmx"), name=f"merge-{j}"):
              f"merge {j}" for j, group in enumerate(merge_groups(reports, level))}
    for _ in finished_in_time(client, merges, shard_timeout, "the shard timeout"):
        pass
    joined = {_submitted(client, _join_models, client.gather(list(merges)), os.path.join(work, "assembled.zmx"),
                         name="assembly"): "the assembly"}
    for _ in finished_in_time(client, joined, shard_timeout, "the shard timeout"):
        pass
    assembled = client.gather(list(joined))[0]
    move_whole(assembled, out)
    # How the music was played and how texts ended lines lie beside the model (see the host's sidecars).
    for suffix in _SIDECARS:
        if os.path.exists(assembled + suffix):
            move_whole(assembled + suffix, out + suffix)
        elif os.path.exists(out + suffix):
            os.unlink(out + suffix)  # an earlier model's, which describes nothing of this one
    return LearnReport(out=out, shards=reports, plan_seconds=plan_seconds, learn_seconds=learn_seconds,
                       assembly_seconds=time.perf_counter() - started)
