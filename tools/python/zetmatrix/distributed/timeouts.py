"""How long a run waits for its cluster and its tasks, and what it raises when that is over.

Dask waits without end for a worker that never reports (one killed while the cluster starts, for
one) and for a task that never returns. A run bounds both: the start-up of the cluster, and each
shard and merge. The defaults suit a small machine (two cores, a local cluster): a local worker
starts in a few seconds, so a minute means something is wrong; a shard of a corpus such a machine
learns takes minutes at most.
"""

from __future__ import annotations

import asyncio
from typing import Dict, Iterator, Optional

from .. import _zetmatrix

DEFAULT_START_TIMEOUT = 60.0
DEFAULT_SHARD_TIMEOUT = 600.0


class DistributedTimeout(_zetmatrix.Error, TimeoutError):
    """The cluster or one of its tasks took longer than the run allows (also a TimeoutError)."""


class ClusterStartTimeout(DistributedTimeout):
    """The cluster did not start (or no worker joined it) within the start-up timeout."""


class ShardTimeout(DistributedTimeout):
    """A shard or a merge of shard models did not finish within the shard timeout."""


# The exceptions Dask raises when a wait is over: asyncio's and the built-in one are two classes
# before Python 3.11.
WAIT_EXPIRED = (TimeoutError, asyncio.TimeoutError)


def check_timeout(name: str, value: Optional[float]) -> Optional[float]:
    """A timeout in seconds as given (None: no limit); UsageError unless a positive number."""
    if value is None:
        return None
    try:
        seconds = float(value)
    except (TypeError, ValueError):
        raise _zetmatrix.UsageError(f"{name} must be a number of seconds, not {value!r}") from None
    if not seconds > 0 or seconds == float("inf"):
        raise _zetmatrix.UsageError(f"{name} must be more than 0 seconds, not {value!r}")
    return seconds


def finished_in_time(client, tasks: Dict[object, str], timeout: Optional[float], option: str) -> Iterator:
    """Yields the futures of `tasks` (future -> what it does, "shard 3") as they finish.

    Raises ShardTimeout, after cancelling what is left, when none finishes for `timeout` seconds.
    While workers are busy some task is always running, so a gap that long means a task has run
    that long (or no worker has been there to run one)."""
    from dask.distributed import wait

    pending = set(tasks)
    while pending:
        try:
            done, pending = wait(pending, timeout=timeout, return_when="FIRST_COMPLETED")
        except WAIT_EXPIRED:
            client.cancel(list(pending))
            waiting = ", ".join(what for future, what in tasks.items() if future in pending)
            raise ShardTimeout(f"nothing finished within {timeout:g} s ({option}); still running or waiting: "
                               f"{waiting}") from None
        yield from done
