"""Learning a corpus too big for one machine on a Dask cluster.

A run has three stages:
- planning: the workers read every file once (in chunks of the sorted file list) and say where one
  process would learn it (its submatrix keys), how much it holds, how often each byte occurs in a
  text and where it may be cut (see planning);
- learning: the files, ordered by submatrix, are cut into tasks of similar work; a text larger than
  a task is learned by several tasks, each writing the phrases that begin with its share of the
  byte values; each task is learned into its own model file on a worker;
- assembly: task models that learned submatrices of one kind (two texts of one language, say)
  merge, once per group, side by side on the workers; then one worker joins everything by copying
  into the model file: the shares of a text become one submatrix (their trees are disjoint below
  the root), every other submatrix is carried over whole. The result has the counters of learning
  every file in one process.

The task files are written in a shard folder of the run, made in `workdir`, which every worker must
be able to read and write: by default in memory (/dev/shm) when every worker runs on this machine,
else beside the model; a shared file system (NFS and the like) on a real cluster. The run removes
its shard folder when it ends, succeeded or failed; a run killed outright leaves it, and the next run
in the same place removes it (see leftovers).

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
    share_of: Optional[str] = None  # the text whose share of the first values the shard learned
    started_at: float = 0.0  # when the shard began and ended, in seconds since the epoch (the worker's clock)
    ended_at: float = 0.0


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
            items = model._learn_text_piece(unit.path, unit.begin, unit.end, unit.language, list(unit.first_values))
            # Every share reads the whole text: its first share counts the items, as the file once.
            report.items += items if unit.share == 0 else 0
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
    started_at = time.time()
    started = time.perf_counter()
    files = list(dict.fromkeys(u.path for u in units))
    report = ShardReport(index=index, files=files, share_of=next((u.path for u in units if u.is_share), None))
    try:
        with _zetmatrix.Model(level=level, kind=kind, max_length=max_length, settings=settings) as model:
            _learn_units(model, units, report)
            # A share other than a text's first counts nothing, though it learned its phrases.
            if report.items == 0 and report.learned == 0 and (report.share_of is None or report.refused):
                report.error = "nothing learned, every file was refused"
            else:
                report.identities = [_identity(row) for row in model.info()["submatrices"]]
                model.save(model_path)
                report.model = model_path
    except _zetmatrix.Error as error:
        report.error = str(error)
    report.seconds = time.perf_counter() - started
    report.started_at, report.ended_at = started_at, time.time()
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


def _join_models(models: list, out_path: str, shares=()) -> str:
    """Runs on a worker: models whose submatrices are all distinct joined into one file by copying
    (see model_assembly in the host layer); a single model is taken as it is. Each list of model
    indexes in `shares` names the shares of one text, whose submatrices join into one."""
    if len(models) == 1:
        return models[0]
    _zetmatrix._assemble(models, out_path, [list(group) for group in shares])
    return out_path


@dataclass
class _Part:
    """A model the assembly takes: what its submatrices are for and the first task it came from."""

    model: str
    identities: list
    index: int


def _share_groups(reports: Sequence["ShardReport"]) -> list:
    """The models of the shards that learned shares of one text, a list per text, in task order."""
    groups = {}
    for report in reports:
        if report.model is not None and report.share_of is not None:
            groups.setdefault(report.share_of, []).append(report)
    return list(groups.values())


def _collides(group: list, others: Iterable) -> bool:
    """Whether a share group's submatrices are also learned by any of the other shards or groups."""
    own = {i for r in group for i in r.identities}
    return any(own & set(o.identities) for o in others)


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
    share_texts: bool = True,
) -> LearnReport:
    """Learns the files below `paths` on a Dask cluster and writes the merged model to `out`.

    client      a dask.distributed.Client; None starts a LocalCluster on this machine (as many
                worker processes as it has cores, divided by threads_per_worker) for the duration
                of the call.
    shards      how many learning tasks (shards) the corpus is cut into, of similar work each (see
                planning); None: twice the workers.
    level, kind, max_length, settings   as for zetmatrix.Model.
    workdir     where the run's shard folder (shard and merge models, shared by every worker) is
                made; None: in shared memory (/dev/shm) when every worker runs on this machine
                and it has room for them, else beside `out`. The shard folder is removed
                afterwards, workdir stays.
    progress    called as progress(report, finished, total) when a shard finishes.
    start_timeout   seconds the local cluster may take to start with all its workers, or a given
                client's cluster to have a worker; None: no limit. Else ClusterStartTimeout.
    shard_timeout   seconds a planning chunk, a shard or the assembly may run: the run stops with ShardTimeout when
                nothing has finished for this long; None: no limit.
    share_texts whether a text larger than a task's share is learned by several tasks, each writing
                the phrases that begin with its share of the byte values (on by default). The
                shares' trees are disjoint below the root, so the assembly joins them by copying.
                Texts are learned whole when the settings skip determined phrases
                (IncludeOverdeterminedRules 0): that skip reads the phrases of other first values.
    cut_texts   whether such a text is instead cut at sentence ends into pieces learned by several
                tasks, whose counters then merge in the assembly. Off by default: a merge adds an
                element's counters more slowly than learning makes it (the README has the figures),
                so a cut text finishes later than a whole one.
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
    if workdir is not None:
        os.makedirs(os.path.abspath(os.fspath(workdir)), exist_ok=True)

    own_cluster = None
    if client is None:
        own_cluster, client = _cluster.start_local_cluster(_cluster.local_worker_count(threads_per_worker), start_timeout,
                                                           threads_per_worker)
    work = None
    try:
        _cluster.wait_for_a_worker(client, start_timeout)
        if workdir is not None:
            parent = os.path.abspath(os.fspath(workdir))
        else:
            parent = _cluster.memory_folder(client, _SCRATCH_BYTES_PER_INPUT_BYTE * _bytes_of(files)) or os.path.dirname(out)
        work = make_shard_folder(parent)
        return _learn_on(client, files, out, work, shards, level, kind, max_length, settings, progress, shard_timeout,
                         cut_texts, share_texts)
    finally:
        # The cluster goes first: its workers then write no more into the shard folder.
        if own_cluster is not None:
            _cluster.close(own_cluster, client)
        if work is not None:
            remove_folder(work)


# What the shard folder holds at most per byte of training files: the task models together are
# about the size of the model, a few hundred bytes per byte learned at the default phrase length
# (the shared corpus's 2.09 MB give 470 MB); taken with room to spare.
_SCRATCH_BYTES_PER_INPUT_BYTE = 600


def _bytes_of(files: Sequence[str]) -> int:
    total = 0
    for path in files:
        try:
            total += os.path.getsize(path)
        except OSError:
            pass  # the plan reports it
    return total


def _skips_nothing(settings: Optional[dict]) -> bool:
    """Whether learning with these settings writes every phrase (no determined-phrase skip), which a
    text learned in shares of its first values needs."""
    value = (settings or {}).get("IncludeOverdeterminedRules", 1)
    try:
        return int(value) != 0
    except (TypeError, ValueError):
        return True  # the model refuses the setting itself


def _submitted(client, function, *args, name: str, priority: int = 0):
    return client.submit(function, *args, key=f"zetmatrix-{name}-{os.getpid()}-{time.time_ns()}", pure=False,
                         priority=priority)


def _plan_on(client, files, level, kind, max_length, settings, shard_timeout) -> list:
    """The planning pass: the sorted file list in a chunk per worker, planned side by side."""
    workers = max(1, len(client.scheduler_info().get("workers", {})))
    chunks = split_into_shards(files, workers)
    tasks = {_submitted(client, _plan_files, chunk, level, kind, max_length, settings, name=f"plan-{i}"): f"plan {i}"
             for i, chunk in enumerate(chunks)}
    for _ in finished_in_time(client, tasks, shard_timeout, "the shard timeout"):
        pass
    return [plan for chunk in client.gather(list(tasks)) for plan in chunk]


def _run_all(client, calls: dict, shard_timeout) -> list:
    """Submits {name: (function, *args)} side by side and waits for all; their results in order."""
    futures = {_submitted(client, call[0], *call[1:], name=name): name for name, call in calls.items()}
    for _ in finished_in_time(client, futures, shard_timeout, "the shard timeout"):
        pass
    return client.gather(list(futures))


def _assemble_on(client, reports, level, work, out, shard_timeout) -> str:
    """The assembly: the task models as one model file with its sidecars, written whole at `out`
    by workers of this machine, else in the shard folder (as is a single task's model) for the
    caller to move; returns where it is.

    Shares of one text join by copying. Task models that share submatrices merge side by side on
    the workers, once per group; everything is then joined by copying, in the order of the tasks
    (which is the order in which one process makes its submatrices). A share group whose
    submatrices other tasks learn too (another text of its language) is joined first and then
    merges like any task model."""
    share_groups = _share_groups(reports) if level == "medium" else []
    in_shares = {id(r) for g in share_groups for r in g}
    plain = [r for r in reports if r.model is not None and id(r) not in in_shares]
    separate = [g for g in share_groups
                if _collides(g, plain) or any(_collides(g, o) for o in share_groups if o is not g)]
    together = [g for g in share_groups if not any(g is o for o in separate)]
    joined_first = _run_all(client, {f"share-join-{j}": (_join_models, [r.model for r in g],
                                                         os.path.join(work, f"shares-{j:05d}.zmx"),
                                                         [list(range(len(g)))])
                                     for j, g in enumerate(separate)}, shard_timeout)
    parts = plain + [_Part(m, [i for r in g for i in r.identities], g[0].index) for m, g in zip(joined_first, separate)]
    groups = merge_groups(parts, level)
    # Only groups of several models merge; a model alone is taken as it is, without a round trip.
    merging = {j: group for j, group in enumerate(groups) if len(group) > 1}
    results = dict(zip(merging, _run_all(client, {f"merge-{j}": (_merge_models, group,
                                                                 os.path.join(work, f"group-{j:05d}.zmx"))
                                                  for j, group in merging.items()}, shard_timeout)))
    merged = [results.get(j, group[0]) for j, group in enumerate(groups)]
    # Each merge group's result stands where its first task stood; share groups where their first share did.
    firsts = [min(p.index for p in parts if p.model in group) for group in groups]
    order = sorted([(first, [model], False) for first, model in zip(firsts, merged)] +
                   [(g[0].index, [r.model for r in g], True) for g in together], key=lambda entry: entry[0])
    models, shares = [], []
    for _, group_models, is_share in order:
        if is_share:
            shares.append(list(range(len(models), len(models) + len(group_models))))
        models.extend(group_models)
    # Workers of this machine write the model in place; others write it into the shard folder, which
    # this process can read, and it is moved from there.
    target = out if _cluster.workers_are_local(client) else os.path.join(work, "assembled.zmx")
    [assembled] = _run_all(client, {"assembly": (_join_models, models, target, shares)}, shard_timeout)
    return assembled


def _learn_on(client, files, out, work, shards, level, kind, max_length, settings, progress, shard_timeout,
              cut_texts, share_texts):
    """learn() once the cluster runs and the shard folder is made."""
    if shards is None:
        shards = max(1, 2 * len(client.scheduler_info().get("workers", {})))
    started = time.perf_counter()
    plans = _plan_on(client, files, level, kind, max_length, settings, shard_timeout)
    groups = cut_into_tasks(plans, shards, cut_texts, share_texts and level == "medium" and _skips_nothing(settings))
    plan_seconds = time.perf_counter() - started

    started = time.perf_counter()
    tasks = {
        # The heaviest tasks start first, so that the last to finish are light ones.
        _submitted(client, _learn_shard, i, group, os.path.join(work, f"shard-{i:05d}.zmx"), level, kind, max_length,
                   settings, name=f"shard-{i}", priority=round(sum(u.weight for u in group))): f"shard {i}"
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
    assembled = _assemble_on(client, reports, level, work, out, shard_timeout)
    if assembled != out:
        move_whole(assembled, out)
        # How the music was played and how texts ended lines lie beside the model (see the host's sidecars).
        for suffix in _SIDECARS:
            if os.path.exists(assembled + suffix):
                move_whole(assembled + suffix, out + suffix)
            elif os.path.exists(out + suffix):
                os.unlink(out + suffix)  # an earlier model's, which describes nothing of this one
    return LearnReport(out=out, shards=reports, plan_seconds=plan_seconds, learn_seconds=learn_seconds,
                       assembly_seconds=time.perf_counter() - started)
