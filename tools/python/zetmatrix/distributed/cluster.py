"""Starting the cluster of a run, and closing it, within a time limit.

Dask's local cluster, given its workers at once, waits for every one of them without end, and a
worker killed at the wrong moment of its start never reports: the run hangs before any shard. So a
local cluster starts here with its scheduler alone; the workers are asked for afterwards and awaited
until a deadline, after which the cluster is closed and ClusterStartTimeout raised.

A cluster's own close, too, first waits for the start of every worker it asked for, so after a
failed start each worker is closed on its own first, those still starting included. Every close is
bounded: what does not close in time is left to the end of the process (the worker processes are
daemons of it).
"""

from __future__ import annotations

import os
import socket
import threading
import time
from typing import Optional

from .timeouts import WAIT_EXPIRED, ClusterStartTimeout

_CLOSE_TIMEOUT = 10.0


class _Deadline:
    def __init__(self, seconds: Optional[float]):
        self.seconds = seconds
        self._end = None if seconds is None else time.monotonic() + seconds

    def left(self) -> Optional[float]:
        """Seconds left (a little more than none when it has passed, as Dask reads 0 as no limit);
        None without a limit."""
        return None if self._end is None else max(0.001, self._end - time.monotonic())


def _within(seconds: Optional[float]) -> str:
    return "" if seconds is None else f" within {seconds:g} s"


def local_worker_count(threads_per_worker: int = 1) -> int:
    """As many workers as this machine has cores for this process, given `threads_per_worker`
    threads each (at least one worker)."""
    from dask.system import CPU_COUNT

    return max(1, CPU_COUNT // max(1, threads_per_worker))


def _made_in_time(deadline: _Deadline, make, what: str):
    """make() in a thread of its own, given until the deadline."""
    outcome = {}

    def run():
        try:
            outcome["value"] = make()
        except BaseException as error:  # handed to the waiting thread
            outcome["error"] = error

    thread = threading.Thread(target=run, name="zetmatrix-cluster-start", daemon=True)
    thread.start()
    thread.join(deadline.left())
    if thread.is_alive():
        raise ClusterStartTimeout(f"{what} did not start{_within(deadline.seconds)}")
    if "error" in outcome:
        raise outcome["error"]
    return outcome["value"]


def start_local_cluster(workers: int, timeout: Optional[float], threads_per_worker: int = 1, **options):
    """A local cluster of `workers` worker processes of `threads_per_worker` threads each and a
    client of it, running within `timeout` seconds (None: no limit), else ClusterStartTimeout.
    Returns (cluster, client). options: further keyword arguments of dask.distributed.LocalCluster.
    A worker's threads learn and merge their shards side by side: each shard has a model of its own,
    and the models of one process do not share state."""
    from dask.distributed import Client, LocalCluster

    deadline = _Deadline(timeout)
    cluster = _made_in_time(deadline,
                            lambda: LocalCluster(n_workers=0, threads_per_worker=threads_per_worker, processes=True,
                                                 **options),
                            "the scheduler of the local cluster")
    client = None
    try:
        client = Client(cluster, **({} if timeout is None else {"timeout": deadline.left()}))
        cluster.scale(workers)
        client.wait_for_workers(workers, timeout=deadline.left())
    except WAIT_EXPIRED + (OSError,) as error:
        joined = _workers_joined(client)
        _close_each_worker(cluster)
        close(cluster, client)
        plural = "s" if workers != 1 else ""
        why = f"{joined} of {workers} joined" if joined is not None and isinstance(error, WAIT_EXPIRED) else str(error)
        raise ClusterStartTimeout(f"the local cluster of {workers} worker{plural} did not start{_within(timeout)}: "
                                  f"{why}") from None
    except BaseException:
        _close_each_worker(cluster)
        close(cluster, client)
        raise
    return cluster, client


def connect(address: str, timeout: Optional[float]):
    """A client of the scheduler at address, connected within `timeout` seconds (None: Dask's
    default), else ClusterStartTimeout."""
    from dask.distributed import Client

    try:
        return Client(address, **({} if timeout is None else {"timeout": timeout}))
    except WAIT_EXPIRED + (OSError,) as error:
        raise ClusterStartTimeout(f"no scheduler answered at {address}{_within(timeout)} ({error})") from None


def wait_for_a_worker(client, timeout: Optional[float]) -> None:
    """Returns once the client's cluster has a worker, else ClusterStartTimeout after `timeout`."""
    try:
        client.wait_for_workers(1, timeout=timeout)
    except WAIT_EXPIRED:
        raise ClusterStartTimeout(f"no worker joined the cluster at {client.scheduler.address}{_within(timeout)}") \
            from None


def _workers_joined(client) -> Optional[int]:
    try:
        return len(client.scheduler_info().get("workers", {}))
    except Exception:
        return None


def _close_each_worker(cluster) -> None:
    """Closes every worker the cluster made (its nanny and the worker process), given a second or
    so each. The cluster keeps them in a private attribute; without it, close() must do."""
    for worker in list(getattr(cluster, "_created", ())):
        try:
            cluster.sync(worker.close, timeout=1, callback_timeout=5)
        except Exception:
            pass


def close(cluster, client) -> None:
    """Closes the client, then the cluster, each given a few seconds; never raises."""
    for closing in (client, cluster):
        if closing is None:
            continue
        try:
            closing.close(timeout=_CLOSE_TIMEOUT)
        except Exception:
            pass


# Where a machine keeps files in memory: the shard folder of a run whose workers all run here goes
# there, so that the task models, which live only until the assembly, never wait for a disk.
MEMORY_FOLDER = "/dev/shm"


def _local_hosts() -> set:
    hosts = {"127.0.0.1", "localhost", "::1", "[::1]"}
    try:
        name = socket.gethostname()
        hosts.add(name)
        hosts.update(socket.gethostbyname_ex(name)[2])
    except OSError:
        pass
    return hosts


def workers_are_local(client) -> bool:
    """Whether every worker of the client's cluster runs on this machine (and there is one)."""
    workers = client.scheduler_info().get("workers", {})
    if not workers:
        return False
    local = _local_hosts()
    for address in workers:
        scheme, _, rest = address.partition("://")
        if scheme == "inproc":
            continue
        host = rest.rsplit(":", 1)[0] if rest else ""
        if host not in local:
            return False
    return True


def memory_folder(client, needed_bytes: int) -> Optional[str]:
    """The memory folder when every worker runs on this machine and it has room for needed_bytes
    (and as much again to spare); None otherwise."""
    if not os.path.isdir(MEMORY_FOLDER) or not os.access(MEMORY_FOLDER, os.W_OK) or not workers_are_local(client):
        return None
    try:
        stats = os.statvfs(MEMORY_FOLDER)
    except OSError:
        return None
    return MEMORY_FOLDER if stats.f_bavail * stats.f_frsize >= 2 * needed_bytes else None
